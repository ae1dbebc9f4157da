/*
 * Ties the code-page combo to one table of labels and numbers. Selecting and previewing use a
 * table index as the combo's row index, so the combo must keep the rows in the order they were
 * added. FillCodePages has to run before a guess can be selected. The preview takes its names,
 * guess and queue from the dialog's chosen archive.
 */
#include "app/CodePage.h"

#include <iterator>

#include "app/ArchiveQueue.h"
#include "app/DialogState.h"
#include "app/Preview.h"
#include "app/resource.h"

namespace {

struct CodePageRow {
  const wchar_t* label;
  unsigned codePage;
};

const CodePageRow CodePageTable[] = {
    {L"일본어", 932},
    {L"중국어(간체)", 936},
    {L"중국어(번체)", 950},
    {L"한글(CP949)", 949},
    // Names that macOS and Linux tools store as UTF-8 without saying so.
    {L"유니코드(UTF-8)", CP_UTF8},
};

HWND Combo(HWND dialog) { return GetDlgItem(dialog, IDC_CODE_PAGE); }

int SelectedRow(HWND dialog) { return int(SendMessageW(Combo(dialog), CB_GETCURSEL, 0, 0)); }

}  // namespace

void FillCodePages(HWND combo) {
  for (const CodePageRow& row : CodePageTable) {
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
    SendMessageW(combo, CB_SETITEMDATA, index, row.codePage);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

unsigned SelectedCodePage(HWND dialog) {
  return unsigned(SendMessageW(Combo(dialog), CB_GETITEMDATA, SelectedRow(dialog), 0));
}

void SelectCodePage(HWND dialog, unsigned codePage) {
  for (int row = 0; row < int(std::size(CodePageTable)); ++row) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting a guess does not count as a user's pick.
    if (CodePageTable[row].codePage == codePage) SendMessageW(Combo(dialog), CB_SETCURSEL, row, 0);
  }
}

void PreviewSelectedRow(HWND dialog) {
  const int row = SelectedRow(dialog);
  // CB_GETCURSEL gives -1 when no row is selected, which must not index the table.
  if (row < 0 || row >= int(std::size(CodePageTable))) return;
  const ChosenArchive& chosen = StateOf(dialog).chosen;
  ShowPreview(dialog, CodePageTable[row].label, CodePageTable[row].codePage, chosen.names,
              chosen.picked || chosen.guess.sure, QueueNote(chosen.following.size()));
}

void OnCodePagePicked(HWND dialog) {
  // Set before the preview, which reads it to decide whether the row counts as sure.
  StateOf(dialog).chosen.picked = true;
  PreviewSelectedRow(dialog);
}
