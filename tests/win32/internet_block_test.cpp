// The kill switch's block through the Windows Filtering Platform itself: made, found, replaced
// and lifted as a whole. Wine does not implement the platform; there the test says how far the
// calls went (the filters as data are tested with the service's unit tests, here too).

#include <windows.h>

#include <gtest/gtest.h>

#include "service/internet_block.h"
#include "win32/win_test_support.h"

namespace zanvi::service {
namespace {

TEST(InternetBlock, MadeFoundReplacedAndLiftedAsAWhole) {
  const auto block = SystemInternetBlock("C:\\windows\\system32\\cmd.exe");
  // Nothing of ours before (a block a crashed run left would be lifted first).
  const bool lifted = block->lift();
  std::string failure;
  const bool made = lifted && block->block({{"203.0.113.5", "2001:db8::5"}, false}, failure);
  if (!made && test::runningUnderWine()) {
    GTEST_SKIP() << "Wine does not implement the filtering platform: "
                 << (lifted ? "the block was refused: " + failure
                            : std::string("even a lift of nothing was refused"))
                 << " (present() says " << block->present() << ")";
  }
  ASSERT_TRUE(lifted) << "the engine refused even a lift of nothing";
  ASSERT_TRUE(made) << failure;
  EXPECT_TRUE(block->present());
  ASSERT_TRUE(block->block({{"198.51.100.7"}, true}, failure)) << failure;
  EXPECT_TRUE(block->present());
  EXPECT_TRUE(block->lift());
  EXPECT_FALSE(block->present());
}

}  // namespace
}  // namespace zanvi::service
