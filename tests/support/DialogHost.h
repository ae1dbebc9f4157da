#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "app/DialogState.h"
#include "app/resource.h"

// What a test saw happen in the dialog, in order: log lines as they were added and message
// boxes as they opened, each with whether the dialog was busy (Stop enabled) at that moment.
struct DialogEvent {
  enum Kind { kLine, kBox } kind;
  std::wstring text;
  bool busy;
  std::wstring caption;  // message boxes only
  UINT style;            // message boxes only: MB_ICON* as seen (0 or MB_ICONWARNING ...)
};

// The real main dialog from its template, modeless, on the test's thread. Message boxes and
// other dialogs that open on this thread are caught: a message box is answered with OK,
// any other dialog with Cancel, unless the test installs its own handler.
class DialogHost {
 public:
  // `commandLineArchive` is what the entry point would hand the dialog from its command line:
  // one archive, or none when it is empty.
  explicit DialogHost(const wchar_t* commandLineArchive = L"");
  // The same for several archives.
  explicit DialogHost(std::vector<std::wstring> commandLineArchives);
  ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  HWND dialog() const { return dialog_; }
  const DialogStartUp& startUp() const { return startUp_; }
  // The maker's address that the dialog shows and opens from now on, in place of the build's.
  void SetHomePage(const std::wstring& address) { startUp_.homePage = address; }
  DialogState& state() const { return StateOf(dialog_); }
  // Switches the dialog between busy and idle as a run does.
  void SetBusy(bool busy) const;
  HWND item(int id) const { return GetDlgItem(dialog_, id); }
  std::wstring Text(int id) const;
  void SetText(int id, const std::wstring& text);
  void SelectCodePage(int row);
  // The user picks a row: the combo selects it and tells its dialog.
  void PickCodePage(int row);
  int SelectedRow() const;
  // Drops `paths` on the dialog, as the shell does.
  void Drop(const std::vector<std::wstring>& paths);
  void Command(int id);      // sends WM_COMMAND as a click would
  void PostCommand(int id);  // posts it, to arrive through the running extraction's pump
  void Extract() { Command(IDC_EXTRACT); }
  void Extract(const std::wstring& archive, const std::wstring& destination, int codePageRow = 0);
  // Extracts with a click on Stop waiting in the queue, so the run's first pump delivers it,
  // while the totals are counted or later.
  void ExtractAndStop(const std::wstring& archive, const std::wstring& destination);
  // Extracts with a click on Stop posted as the first member's line is logged, so that it comes
  // during that member.
  void ExtractAndStopAtFirstLine(const std::wstring& archive, const std::wstring& destination);
  // Posts a click on Stop as the next line is logged while the dialog is busy: a member's line,
  // not the name of a queued archive.
  void StopAtNextMemberLine();
  bool IsEnabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }

  std::vector<std::wstring> Lines() const;  // the whole log, read back from the list
  // The text that the preview balloon shows, as a hover over the combo would. (Wine's balloon
  // does not give its title back, which the screenshots show instead.)
  std::wstring BalloonText() const;
  std::vector<DialogEvent> TakeEvents();    // what happened since the last call
  std::vector<std::wstring> TakeBoxes();    // the texts of the message boxes since the last call

  // Called for each dialog or message box that opens; it must close the window itself.
  void OnDialog(std::function<void(HWND)> handler) { onDialog_ = std::move(handler); }
  // Called once, as the next line is logged while the dialog is busy, after it is recorded.
  void OnNextMemberLine(std::function<void()> handler) { onMemberLine_ = std::move(handler); }

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  static void LineLogged(void* host, const wchar_t* line);
  void Caught(HWND window);

  DialogStartUp startUp_;
  HWND dialog_ = nullptr;
  HHOOK hook_ = nullptr;
  HWND lastCaught_ = nullptr;
  std::vector<DialogEvent> events_;
  std::function<void(HWND)> onDialog_;
  std::function<void()> onMemberLine_;
};

// What one run of the Extract command left behind.
struct Extraction {
  std::vector<DialogEvent> events;   // lines and boxes, in order
  std::vector<std::wstring> lines;   // the whole log
  std::vector<std::wstring> boxes;   // the texts of the message boxes
  std::vector<std::wstring> tree;    // everything below the destination, as ListTree gives it
  std::wstring progress;             // the progress text beside 진행율 at the end
};

// Runs the Extract command of a new dialog on `archive`, into the folder "out" of `folder`,
// with code-page row `codePageRow` selected.
Extraction ExtractInto(const std::wstring& folder, const std::wstring& archive, int codePageRow = 0);

// `lines` followed by the line that ends every run.
std::vector<std::wstring> Ended(std::vector<std::wstring> lines);

// A drop of `names` as the shell hands it over: a DROPFILES block followed by the wide names,
// each zero-terminated, and one more zero. The receiver frees it.
HDROP MakeDrop(const std::vector<std::wstring>& names);

// The About box's text for `homePage` (empty for none) and the version in this program's own
// version resource, which the build takes from the same place as the dialog's.
std::wstring AboutText(const std::wstring& homePage);

// The style of a message box as far as its window shows it: MB_ICONWARNING etc. when it
// shows an icon, 0 when it does not.
UINT MessageBoxIcon(HWND box);
// The text of a message box.
std::wstring MessageBoxText(HWND box);
