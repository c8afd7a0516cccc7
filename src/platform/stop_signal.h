#pragma once
// Requests to stop from outside the program: SIGINT (Ctrl+C), SIGTERM (a session or a
// tool ending the program), SIGHUP (the terminal that started it closed). The handler
// only counts the request; the program picks it up at a safe point of its own loop,
// but for a guarded wait on something outside (outside_wait.h), which it ends.
#include "platform/api.h"

namespace quarn::platform {

// Catches the three, keeping the previous handlers. Installing twice is harmless.
QRN_PLATFORM_API void stop_signal_install();
// Puts the previous handlers back; pending requests are forgotten.
QRN_PLATFORM_API void stop_signal_uninstall();
// Once for every batch of requests that arrived since the last call: the signal of the
// last of them; 0 when none came.
QRN_PLATFORM_API int stop_signal_take();
// The signal's name ("SIGHUP"); "" for another number.
QRN_PLATFORM_API const char *stop_signal_name(int signal);

}  // namespace quarn::platform
