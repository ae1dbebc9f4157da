/*
 * Checks which dialog controls SetBusy disables, which it leaves enabled, and that Stop is enabled
 * only while busy.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/support/DialogHost.h"

namespace {

TEST(SetBusy, EnablesAndDisablesByTheTable) {
  DialogHost host;
  const int idleOnly[] = {IDC_ARCHIVE_PATH, IDC_DEST_PATH, IDC_BROWSE_ARCHIVE, IDC_BROWSE_DEST, IDCANCEL, IDC_EXTRACT};
  const int untouched[] = {IDC_CODE_PAGE, IDC_LOG_LIST, IDC_OPEN_DEST, IDC_ABOUT, IDC_HOME_PAGE};
  // Going round twice shows that a second run switches the controls as the first did.
  for (bool busy : {true, false, true, false}) {
    host.SetBusy(busy);
    for (int id : idleOnly) EXPECT_EQ(!busy, host.IsEnabled(id)) << id;
    for (int id : untouched) EXPECT_TRUE(host.IsEnabled(id)) << id;
    EXPECT_EQ(busy, host.IsEnabled(IDC_STOP));
  }
}

}  // namespace
