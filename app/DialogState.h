#pragma once

#include <windows.h>

#include <string>

#include "app/ArchivePath.h"
#include "app/ChosenArchive.h"
#include "app/Preview.h"
#include "run/RunControl.h"

// What the process hands the main dialog when it starts it, through the creation parameter.
// It outlives the dialog.
struct DialogStartUp {
  HICON largeIcon = nullptr;
  HICON smallIcon = nullptr;
  std::wstring archive;   // from the command line; empty for none
  std::wstring homePage;  // the maker's address; empty for none, and then the guide stands for it
};

// Everything the main dialog keeps, made when it starts and freed with its window; kept in the
// dialog's DWLP_USER. Each module of the dialog reads its own part.
struct DialogState {
  const DialogStartUp* startUp = nullptr;
  RunWindows windows;
  RunControl run;
  int closeAfterRun = 0;  // the command that asked to close during a run, 0 for none
  ArchiveField archiveField;
  ChosenArchive chosen;
  PreviewBalloon preview;
};

// The state of a main dialog once its WM_INITDIALOG has begun.
inline DialogState& StateOf(HWND dialog) {
  return *reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}
