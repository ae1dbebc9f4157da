/*
 * Queues key messages, sets the thread's key state and runs the loop that takes the messages; a
 * KeysHeld must live until that loop has run, since the state is read as messages are handled.
 */
#include "tests/support/Keyboard.h"

void PostKey(HWND target, WORD key, bool alt) {
  const LPARAM scan = LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  const LPARAM altBit = alt ? LPARAM(1) << 29 : 0;
  // Bits 30 and 31 say that the key was down and is now released.
  const LPARAM releasedBits = LPARAM(3u << 30);
  const bool system = alt || key == VK_F10;
  PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | scan | altBit);
  PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, key, 1 | scan | altBit | releasedBits);
}

KeysHeld::KeysHeld(const std::vector<BYTE>& keys) {
  GetKeyboardState(saved_);
  BYTE state[256] = {};
  for (BYTE key : keys) state[key] = 0x80;
  SetKeyboardState(state);
}

KeysHeld::~KeysHeld() { SetKeyboardState(saved_); }

void RunDialogLoop(HWND dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The dialog has already translated and dispatched such a message, so doing it again would
    // handle the key twice.
    if (IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
