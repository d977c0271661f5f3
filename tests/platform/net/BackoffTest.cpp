/*
 * Checks how waits grow after failures, start over after a success and yield to a longer
 * Retry-After.
 */
#include "platform/net/Backoff.h"

#include <gtest/gtest.h>

namespace lapida::net {
namespace {

TEST(BackoffTest, WaitsDoubleUpToTheCapWithJitterAndStartOverOnSuccess) {
    Backoff b({.first = 1, .cap = 60, .factor = 2, .jitter = 0.2});
    const double ceilings[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (double c : ceilings) {
        double w = b.failed();
        // Jitter only shortens a wait: at ceiling 8 it lies between 6.4 and 8. Doubling 32 would
        // give 64, so the cap holds it at 60.
        EXPECT_LE(w, c);
        EXPECT_GE(w, c * 0.8);
    }
    b.succeeded();
    EXPECT_LE(b.failed(), 1.0);
}

TEST(BackoffTest, RetryAfterIsHonouredWhenLongerAndBadValuesIgnored) {
    Backoff b({.first = 1, .cap = 60});
    EXPECT_GE(b.failed("120"), 120.0);
    EXPECT_LT(b.failed("soon"), 60.0);
    const struct { const char* text; double seconds; } cases[] = {
        {"0", 0}, {" 30 ", 30}, {"-5", -1}, {"1.5", -1}, {"Wed, 21 Oct 2015 07:28:00 GMT", -1}, {"", -1},
    };
    // Rejected text gives -1, which keeps "0" a valid wait.
    for (auto& c : cases) EXPECT_EQ(Backoff::parseRetryAfter(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace lapida::net
