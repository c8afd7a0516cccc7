#include "platform/outside_wait.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quarn::platform {

namespace {

// One guard at a time: the program's end guards one wait. A second guard while one
// lives leaves its call unguarded rather than share the first's state.
std::atomic<bool> guarding{false};
// Posted by the guard's end and by a stop request; the guard's thread waits on it.
sem_t wake;
std::atomic<bool> wake_made{false};
std::atomic<bool> stop_requested{false};
std::atomic<bool> finished{false};
pthread_t watcher;

// What the guard's thread works with, set before it starts.
struct watch_t {
    char what[256] = "";
    unsigned bound_ms = 0;
    int exit_code = 0;
    outside_wait_note_t note = nullptr;
};
watch_t current;

void *watch(void *) {
    const char *what = current.what;
    const unsigned bound_ms = current.bound_ms;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += time_t(bound_ms / 1000);
    deadline.tv_nsec += long(bound_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    for (;;) {
        const int r = sem_clockwait(&wake, CLOCK_MONOTONIC, &deadline);
        if (finished) return nullptr;
        if (r != 0 && errno == EINTR) continue;
        if (r == 0 && !stop_requested) continue;
        break;
    }
    char line[512];
    if (stop_requested)
        snprintf(line, sizeof line, "[sys] A request to stop came while the program waited for %s: it ends now", what);
    else
        snprintf(line, sizeof line, "[sys] No answer from %s within %u ms: the program ends without waiting for it",
                 what, bound_ms);
    if (current.note) current.note(line);
    const size_t n = strlen(line);
    line[n] = '\n';
    // Nothing more to be said if standard error is gone.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, n + 1);
    _exit(current.exit_code);
}

}  // namespace

outside_wait_t::outside_wait_t(const char *what, unsigned bound_ms, int exit_code, outside_wait_note_t note) {
    bool expected = false;
    if (!guarding.compare_exchange_strong(expected, true)) return;
    if (!wake_made) {
        if (sem_init(&wake, 0, 0) != 0) {
            guarding = false;
            return;
        }
        wake_made = true;
    }
    while (sem_trywait(&wake) == 0) {
    }
    finished = false;
    stop_requested = false;
    snprintf(current.what, sizeof current.what, "%s", what ? what : "something outside the program");
    current.bound_ms = bound_ms;
    current.exit_code = exit_code;
    current.note = note;
    if (pthread_create(&watcher, nullptr, watch, nullptr) != 0) {
        guarding = false;
        return;
    }
    m_watching = true;
}

outside_wait_t::~outside_wait_t() {
    if (!m_watching) return;
    finished = true;
    sem_post(&wake);
    pthread_join(watcher, nullptr);
    guarding = false;
}

void outside_wait_stop_requested() {
    if (!guarding || !wake_made) return;
    stop_requested = true;
    sem_post(&wake);
}

}  // namespace quarn::platform
