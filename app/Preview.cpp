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
constexpr wchar_t kUndecodable = 0xFFFD;

// The tracking tool that ShowPreview pops up; the hover tool is the combo itself.
constexpr UINT_PTR kTrackTool = 1;

PreviewBalloon& BalloonOf(HWND dialog) { return StateOf(dialog).preview; }

bool HasHighBytes(const std::string& name) {
  for (unsigned char c : name) {
    if (c >= 0x80) return true;
  }
  return false;
}

// `name` decoded for showing; every byte sequence that the code page cannot read becomes one
// U+FFFD. False when there was any.
bool DecodeForShowing(const std::string& name, UINT codePage, std::wstring& shown) {
  if (name.empty() ||
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), nullptr, 0) > 0) {
    shown = DecodeStoredName(name.data(), name.size(), codePage);
    return true;
  }
  shown.clear();
  // Character by character: a lead byte with its trail, or one byte; what fails stands for
  // itself alone, so a trail byte that is ASCII (a dot, a backslash) is read again.
  for (size_t at = 0; at < name.size();) {
    size_t length = 1;
    if (codePage == CP_UTF8) {
      const unsigned char lead = static_cast<unsigned char>(name[at]);
      length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(codePage, BYTE(name[at]))) {
      length = 2;
    }
    wchar_t units[2];
    const int decoded = at + length <= name.size()
                            ? MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &name[at], int(length), units, 2)
                            : 0;
    if (decoded > 0) {
      shown.append(units, size_t(decoded));
      at += length;
    } else {
      shown += kUndecodable;
      ++at;
    }
  }
  return false;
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

std::wstring PreviewText(UINT codePage, const std::vector<std::string>& names) {
  std::vector<const std::string*> chosen;
  for (const std::string& name : names) {
    if (chosen.size() < kShownNames && HasHighBytes(name)) chosen.push_back(&name);
  }
  if (chosen.empty()) {
    for (size_t i = 0; i < names.size() && i < kShownNames; ++i) chosen.push_back(&names[i]);
  }
  std::wstring text;
  bool clean = true;
  for (const std::string* name : chosen) {
    std::wstring shown;
    clean = DecodeForShowing(*name, codePage, shown) && clean;
    if (!text.empty()) text += L"\r\n";
    text += Shortened(shown);
  }
  if (!clean) text += L"\r\n(\xFFFD : 이 코드페이지로는 읽을 수 없는 글자)";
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

void ShowPreview(HWND dialog, const wchar_t* label, UINT codePage, const std::vector<std::string>& names) {
  HidePreview(dialog);
  PreviewBalloon& preview = BalloonOf(dialog);
  HWND balloon = preview.window;
  const std::wstring text = PreviewText(codePage, names);
  SetToolText(balloon, HoverTool(dialog), text);
  SetToolText(balloon, TrackTool(dialog), text);
  SendMessageW(balloon, TTM_SETTITLEW, TTI_INFO, reinterpret_cast<LPARAM>(label));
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
