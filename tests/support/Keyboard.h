#pragma once

#include <windows.h>

#include <vector>

// Keys as the keyboard sends them, for tests that drive the dialog through its message loop.

// Posts a key's down and up messages to `target`, as the keyboard sends them to the focused
// window: the system ones for F10 and, with the Alt bit, for an Alt letter. The loop that
// takes them translates them into characters.
void PostKey(HWND target, WORD key, bool alt = false);

// Holds `keys` (VK_SHIFT, VK_CONTROL ...) down in the thread's keyboard state, which GetKeyState
// reads, while it lives, and no other key.
class KeysHeld {
 public:
  explicit KeysHeld(const std::vector<BYTE>& keys);
  ~KeysHeld();
  KeysHeld(const KeysHeld&) = delete;
  KeysHeld& operator=(const KeysHeld&) = delete;

 private:
  BYTE saved_[256];
};

// What a modal dialog's loop does with the messages waiting, until none is left: keys go
// through the dialog's keyboard handling.
void RunDialogLoop(HWND dialog);
