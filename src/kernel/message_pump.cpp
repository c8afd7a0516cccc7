/*
 * Runs one step of the installed loop, or of the default pump, and only then looks for a stop
 * signal, which it turns into the game's "quit" command.
 */
#include "kernel/message_pump.h"

#include "kernel/console/commands.h"
#include "kernel/oswindow.h"
#include "platform/stop_signal.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {
void *loop_argument = nullptr;
process_message_loop_t loop_function = nullptr;
}  // namespace

void kernel_quit_from_outside() {
    if (_cmd_execute("quit", -1)) return;
    warning("[sys] \"quit\" failed - stopping every process");
    process_terminate_all();
}

void kernel_set_message_loop(void *argument, process_message_loop_t function) {
    // Without a function the argument is dropped too, so no pointer is kept for a loop that is
    // gone.
    loop_argument = function ? argument : nullptr;
    loop_function = function;
}

void kernel_pump_messages() {
    if (loop_function) loop_function(loop_argument);
    else oswindow_default_message_step();
    // Tested after either pump, so an installed loop cannot bypass it.
    if (const int signal = platform::stop_signal_take()) {
        message("[sys] stop requested (%s)", platform::stop_signal_name(signal));
        kernel_quit_from_outside();
    }
}

void kernel_stop_requests_start() { platform::stop_signal_install(); }

void kernel_stop_requests_stop() { platform::stop_signal_uninstall(); }

}  // namespace quarn
