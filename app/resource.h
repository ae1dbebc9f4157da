#pragma once

// Dialogs
#define IDD_MAIN 104
#define IDD_PASSWORD 105
// The main dialog's caption, in the template and wherever the window is looked for by name.
#define VELK_CAPTION "VELK 0.4"

// Icons
#define IDI_LARGE 107
#define IDI_SMALL 108

// Controls of IDD_MAIN. IDOK (1) and IDCANCEL (2) are the system's.
#define IDC_OPEN_DEST 3
#define IDC_STOP 4
#define IDC_ABOUT 5
#define IDC_HOME_PAGE 6
#define IDC_ARCHIVE_PATH 1000
#define IDC_BROWSE_ARCHIVE 1001
#define IDC_DEST_PATH 1002
#define IDC_BROWSE_DEST 1003
#define IDC_EXTRACT 1004
#define IDC_PROGRESS_TEXT 1005
#define IDC_LOG_LIST 1006
#define IDC_CODE_PAGE 1007
#define IDC_PROGRESS_BAR 1008

// Controls of IDD_PASSWORD; its buttons are IDOK and IDCANCEL.
#define IDC_PASSWORD_PROMPT 1010
#define IDC_PASSWORD 1011
