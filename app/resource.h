#pragma once

// Dialogs
#define IDD_MAIN 104
#define IDD_PASSWORD 105
// The main dialog's caption, in the template and wherever the window is looked for by name.
#define VELK_CAPTION "VELK 0.4"

// Icons
#define IDI_LARGE 107
#define IDI_SMALL 108

// Controls of IDD_MAIN
#include "run/Controls.h"

// Controls of IDD_PASSWORD; its buttons are IDOK and IDCANCEL.
#define IDC_PASSWORD_PROMPT 1010
#define IDC_PASSWORD 1011
