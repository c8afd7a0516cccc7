#include "platform/outside_wait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/stop_signal.h"

namespace quarn::test {
namespace {

using platform::outside_wait_t;

void note_to_stdout(const char *line) {
    printf("note: %s\n", line);
    fflush(stdout);
}

// A wait that never ends on its own (a driver waiting for an event that never comes).
[[noreturn]] void wait_for_ever() {
    for (;;) pause();
}

// The guard's three ends: the call returns in time (nothing happens), the bound runs
// out, a request to stop comes meanwhile. Each ending runs in a child of its own.
TEST(outside_wait, a_guarded_wait_ends_at_its_bound_or_at_a_stop_request_with_the_guards_code) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        const outside_wait_t guard("a server that answers", 10000, 3, note_to_stdout);
        EXPECT_TRUE(guard.watching());
        usleep(1000);
    }
    // One guard at a time: a second one inside the first leaves its call to the first.
    {
        const outside_wait_t outer("the outer wait", 10000, 3, note_to_stdout);
        const outside_wait_t inner("the inner wait", 10000, 3, note_to_stdout);
        EXPECT_TRUE(outer.watching());
        EXPECT_FALSE(inner.watching());
    }
    EXPECT_EXIT(
        {
            const outside_wait_t guard("the display's server", 200, 0, note_to_stdout);
            wait_for_ever();
        },
        ::testing::ExitedWithCode(0),
        "No answer from the display's server within 200 ms: the program ends without waiting for it");
    EXPECT_EXIT(
        {
            platform::stop_signal_install();
            const outside_wait_t guard("the display's server", 60000, 1, note_to_stdout);
            kill(getpid(), SIGTERM);
            wait_for_ever();
        },
        ::testing::ExitedWithCode(1),
        "A request to stop came while the program waited for the display's server: it ends now");
}

}  // namespace
}  // namespace quarn::test
