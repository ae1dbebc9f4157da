#include "app/Preview.h"

#include <commctrl.h>

#include "app/DialogState.h"
#include "app/resource.h"
#include "common/Decode.h"

namespace {

constexpr size_t kShownNames = 5;
// Longer names keep their end, where the file name and its extension are.
constexpr size_t kShownChars = 48;
constexpr UINT kShownMs = 6000;
constexpr UINT kWaitMs = 700;
constexpr int kMaxWidthPixels = 480;

// The tracking tool that ShowPreview pops up; the hover tool is the combo itself.
constexpr UINT_PTR kTrackTool = 1;

PreviewBalloon& BalloonOf(HWND dialog) { return StateOf(dialog).preview; }

bool HasHighBytes(const std::string& name) {
  for (unsigned char c : name) {
    if (c >= 0x80) return true;
  }
  return false;
}

// The name as it will come out: its own UTF-8 form when the archive gives one, whatever the row.
bool DecodeName(const StoredName& name, UINT codePage, std::wstring& shown) {
  if (!name.utf8.empty()) return DecodeForShowing(name.utf8.data(), name.utf8.size(), CP_UTF8, shown);
  return DecodeForShowing(name.bytes.data(), name.bytes.size(), codePage, shown);
}

std::wstring Shortened(const std::wstring& name) {
  if (name.size() <= kShownChars) return name;
  return L"…" + name.substr(name.size() - (kShownChars - 1));
}

TTTOOLINFOW Tool(HWND dialog, UINT flags, UINT_PTR id) {
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.uFlags = flags;
  tool.hwnd = dialog;
  tool.uId = id;
  return tool;
}

TTTOOLINFOW HoverTool(HWND dialog) {
  return Tool(dialog, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IDC_CODE_PAGE)));
}

TTTOOLINFOW TrackTool(HWND dialog) { return Tool(dialog, TTF_TRACK | TTF_ABSOLUTE, kTrackTool); }

void SetToolText(HWND balloon, TTTOOLINFOW tool, const std::wstring& text) {
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(balloon, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A click on the balloon takes it down.
LRESULT CALLBACK BalloonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR dialog) {
  if (message == WM_LBUTTONDOWN) HidePreview(reinterpret_cast<HWND>(dialog));
  return DefSubclassProc(window, message, wParam, lParam);
}

void PopUp(HWND dialog) {
  PreviewBalloon& preview = BalloonOf(dialog);
  HWND balloon = preview.window;
  RECT combo;
  GetWindowRect(GetDlgItem(dialog, IDC_CODE_PAGE), &combo);
  TTTOOLINFOW tool = TrackTool(dialog);
  SendMessageW(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM((combo.left + combo.right) / 2, combo.bottom));
  SendMessageW(balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  // Above the dialog even when the dialog is activated after the balloon came up.
  SetWindowPos(balloon, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetTimer(dialog, kPreviewTimer, kShownMs, nullptr);
  preview.pending = false;
}

}  // namespace

std::wstring PreviewText(UINT codePage, const std::vector<StoredName>& names, bool sure) {
  std::vector<const StoredName*> chosen;
  for (const StoredName& name : names) {
    if (chosen.size() < kShownNames && (HasHighBytes(name.bytes) || HasHighBytes(name.utf8))) chosen.push_back(&name);
  }
  if (chosen.empty()) {
    for (size_t i = 0; i < names.size() && i < kShownNames; ++i) chosen.push_back(&names[i]);
  }
  std::wstring text;
  bool clean = true;
  for (const StoredName* name : chosen) {
    std::wstring shown;
    clean = DecodeName(*name, codePage, shown) && clean;
    if (!text.empty()) text += L"\r\n";
    text += Shortened(shown);
  }
  if (!clean) text += L"\r\n(\xFFFD : 이 코드페이지로는 읽을 수 없는 글자)";
  if (!sure && !text.empty()) text += L"\r\n다른 코드페이지일 수도 있음. 이름이 이상하면 바꿔 보삼.";
  return text;
}

void InitPreview(HWND dialog) {
  HWND balloon = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  BalloonOf(dialog) = PreviewBalloon{balloon, false};
  SendMessageW(balloon, TTM_SETMAXTIPWIDTH, 0, kMaxWidthPixels);
  SendMessageW(balloon, TTM_SETDELAYTIME, TTDT_AUTOPOP, kShownMs);
  for (TTTOOLINFOW tool : {HoverTool(dialog), TrackTool(dialog)}) {
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(balloon, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  SetWindowSubclass(balloon, BalloonProc, 0, reinterpret_cast<DWORD_PTR>(dialog));
}

void ShowPreview(HWND dialog, const wchar_t* label, UINT codePage, const std::vector<StoredName>& names, bool sure,
                 const std::wstring& note) {
  HidePreview(dialog);
  PreviewBalloon& preview = BalloonOf(dialog);
  HWND balloon = preview.window;
  std::wstring text = PreviewText(codePage, names, sure);
  const bool titled = !text.empty();
  if (!note.empty()) text += (titled ? L"\r\n" : L"") + note;
  SetToolText(balloon, HoverTool(dialog), text);
  SetToolText(balloon, TrackTool(dialog), text);
  SendMessageW(balloon, TTM_SETTITLEW, titled ? TTI_INFO : TTI_NONE, reinterpret_cast<LPARAM>(titled ? label : L""));
  if (text.empty()) return;
  if (IsWindowVisible(dialog)) {
    PopUp(dialog);
  } else {
    // At start-up the dialog is not on screen yet: a modal dialog is shown once its queue is
    // empty, which is also when timers fire, and under Wine it is raised a little later still,
    // over a balloon that came up at once.
    preview.pending = true;
    SetTimer(dialog, kPreviewTimer, kWaitMs, nullptr);
  }
}

void HidePreview(HWND dialog) {
  KillTimer(dialog, kPreviewTimer);
  PreviewBalloon& preview = BalloonOf(dialog);
  preview.pending = false;
  TTTOOLINFOW tool = TrackTool(dialog);
  SendMessageW(preview.window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void OnPreviewTimer(HWND dialog) {
  if (!BalloonOf(dialog).pending) {
    HidePreview(dialog);
  } else if (IsWindowVisible(dialog)) {
    PopUp(dialog);
  }
}
