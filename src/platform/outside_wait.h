#pragma once
// A call into something outside the program that may wait for it without a bound of
// its own: the display's server as the program's windows close (the video driver waits
// for events of a window the server may never send). While a guard lives, the wait has
// an end: once the bound has passed, or at a request to stop (SIGINT, SIGTERM, SIGHUP)
// meanwhile, the note is handed the line that says why and the process ends with the
// guard's exit code, without waiting on. Only what follows the program's last store
// is guarded: ending there loses nothing.
#include "platform/api.h"

namespace quarn::platform {

// Hands a line (no line end) to the program's log; runs on the guard's own thread
// while the program's thread is still inside the call it guards.
using outside_wait_note_t = void (*)(const char *line);

class QRN_PLATFORM_API outside_wait_t {
public:
    // what names what is waited for ("the display ':3'"), as the line says it.
    outside_wait_t(const char *what, unsigned bound_ms, int exit_code, outside_wait_note_t note);
    ~outside_wait_t();
    outside_wait_t(const outside_wait_t &) = delete;
    outside_wait_t &operator=(const outside_wait_t &) = delete;

    // False when no guard thread could be started: the call is then unguarded.
    bool watching() const { return m_watching; }

private:
    bool m_watching = false;
};

// The stop signals' handler calls this: while a guard lives, the request ends the
// wait at once. Async-signal-safe.
void outside_wait_stop_requested();

}  // namespace quarn::platform
