/*
 * Turns stop signals into one pending number: the handler stores it, stop_signal_take hands it out
 * and clears it, and installing or uninstalling resets it.
 */
#include "platform/stop_signal.h"

#include <csignal>

#include "platform/outside_wait.h"

namespace quarn::platform {

namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = int(sizeof SIGNALS / sizeof SIGNALS[0]);

// SIGINT followed by SIGTERM before a take leaves only SIGTERM, since each signal overwrites the
// last.
volatile sig_atomic_t pending = 0;
bool installed = false;
struct sigaction previous[SIGNAL_COUNT] {};

void on_signal(int signal) {
    pending = signal;
    // A wait on something outside that the program's loop cannot leave ends now.
    outside_wait_stop_requested();
}

}  // namespace

void stop_signal_install() {
    // A second pass would save on_signal as the previous handler, losing the real one.
    if (installed) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes many interrupted system calls instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &sa, &previous[i]);
    pending = 0;
    installed = true;
}

void stop_signal_uninstall() {
    if (!installed) return;
    for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &previous[i], nullptr);
    pending = 0;
    installed = false;
}

int stop_signal_take() {
    const int signal = pending;
    if (signal) pending = 0;
    return signal;
}

const char *stop_signal_name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "";
    }
}

}  // namespace quarn::platform
