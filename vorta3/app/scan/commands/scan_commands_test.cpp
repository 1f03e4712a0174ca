// The scan command catalogue: what is enabled when, the stop and continue
// switches, and the barcode-separation options.
#include <gtest/gtest.h>

#include "vorta3/app/scan/commands/barcode_sep_set.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_test_support.h"

namespace vorta3::scancommands::testing {
namespace {

TEST(ScanCommandCatalogue, IdleRule) {
  EXPECT_TRUE(IsEnabledWhenIdle(0));
  for (int state : {1, 2, 3, 4, 5, 6, 7}) EXPECT_FALSE(IsEnabledWhenIdle(state)) << state;
}

}  // namespace
}  // namespace vorta3::scancommands::testing
