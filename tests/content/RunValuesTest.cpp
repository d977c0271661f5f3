// The run's values keep the promises their comments make.
#include <gtest/gtest.h>

#include "content/RunValues.h"

namespace lapida::content::run {
namespace {

TEST(RunValuesTest, TheWholeHordeIsMadeAtLoad) {
    // Any zombie past the stock would be created in the middle of a fight.
    EXPECT_GE(kStockZombies, kMaxZombies);
    EXPECT_GE(kStockRange, kMaxRange);
    EXPECT_GE(kStockLapidas, kMaxLapidas);
}

}  // namespace
}  // namespace lapida::content::run
