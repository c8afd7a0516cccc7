#include "kernel/log_setup.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "qrncore/strings/number_text.h"
#include "qrncore/system/cmdline.h"
#include "qrncore/system/host_alloc.h"

namespace quarn {

namespace {

struct kernel_log_t {
    kernel_log_t(const log_options_t &options) : logger(options.file, options.limit) {}
    // Members register as handlers in this order and unregister in reverse.
    file_logger_t logger;
    message_history_t history;
};

kernel_log_t *current_log = nullptr;

void release_log(kernel_log_t *log) {
    if (!log) return;
    log->~kernel_log_t();
    qrncore_system_delete(log);
}

kernel_log_t *make_log(const log_options_t &options) {
    void *memory = qrncore_system_new(sizeof(kernel_log_t));
    return memory ? new (memory) kernel_log_t(options) : nullptr;
}

// The file of a second game that another (a game started first on the same folder)
// writes: "quarn3d.2.log" for "quarn3d.log", "log.2" for a name without an ending,
// up to 9. False when the number is past that or the name does not fit.
bool numbered_log_path(const char *path, int number, log_options_t &out) {
    if (number < 2 || number > 9) return false;
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    const char *dot = strrchr(name, '.');
    // A leading dot starts a hidden name, not its ending.
    const size_t stem = dot && dot != name ? size_t(dot - path) : strlen(path);
    char numbered[LOG_PATH_MAX + 1];
    const int n = snprintf(numbered, sizeof numbered, "%.*s.%d%s", int(stem), path, number, path + stem);
    if (n < 0 || size_t(n) > LOG_PATH_MAX) return false;
    out.file = numbered;
    return true;
}

}  // namespace

void message_history_t::process_message(const string &text, message_t::type_t type) {
    message_history_entry_t &entry = m_entries[m_next % CAPACITY];
    entry.text = text;
    entry.type = type;
    if (m_next - m_first == CAPACITY) ++m_first;
    ++m_next;
    if (m_first >= CAPACITY) {
        m_first -= CAPACITY;
        m_next -= CAPACITY;
    }
}

const message_history_entry_t *message_history_t::get(int32_t i) const {
    // An index outside the history has no message (a slot it landed on would hold a
    // stale one).
    if (i < 0 || i >= count()) return nullptr;
    return &m_entries[(m_next - i - 1) % CAPACITY];
}

log_options_t log_options_from_command_line() {
    log_options_t options;
    if (cdl_param("-log", 1) == unsigned(-1)) return options;
    const unsigned values = cdl_argc() - 1;
    if (values == 0) {
        options.file = "quarn3d.log";
    } else {
        // Null: the path did not fit the command-line store, which drops such text.
        const char *path = cdl_argv(1);
        if (!path || strlen(path) > LOG_PATH_MAX) {
            fprintf(stderr, "[log] The path given to -log is too long - no log file is written.\n");
            return options;
        }
        options.file = path;
        if (values >= 2) options.limit = uint32_t(v_strtol(cdl_argv(2), nullptr, 0));
    }
    return options;
}

void kernel_log_start(const log_options_t &options) {
    // The earlier log goes first: it may write the very file this one is to.
    kernel_log_t *previous = current_log;
    current_log = nullptr;
    release_log(previous);
    kernel_log_t *log = make_log(options);
    // A second game started on the same folder finds the first's log written: it
    // writes a numbered file beside it, never into the running game's lines.
    log_options_t taken = options;
    for (int number = 2; log && log->logger.held_elsewhere() && numbered_log_path(options.file.c_str(), number, taken);
         ++number) {
        release_log(log);
        log = make_log(taken);
    }
    if (log && !options.file.is_empty() && !log->logger.is_open()) {
        if (log->logger.held_elsewhere())
            fprintf(stderr,
                    "[log] The log file '%s' and its numbered neighbours are written by other programs - no log "
                    "file is written.\n",
                    options.file.c_str());
        else
            fprintf(stderr, "[log] Unable to open the log file '%s' - no log file is written.\n",
                    taken.file.c_str());
    }
    current_log = log;
    if (log && log->logger.is_open() && strcmp(taken.file.c_str(), options.file.c_str()) != 0) {
        char line[2 * LOG_PATH_MAX + 96];
        snprintf(line, sizeof line, "[log] The log file '%s' is written by another program: this one writes '%s'.",
                 options.file.c_str(), taken.file.c_str());
        fprintf(stderr, "%s\n", line);
        message("%s", line);
    }
}

void kernel_log_stop() {
    kernel_log_t *log = current_log;
    current_log = nullptr;
    release_log(log);
}

}  // namespace quarn

using namespace quarn;

int message_history_count() { return current_log ? current_log->history.count() : 0; }

const message_history_entry_t *message_history_get(int i) {
    return current_log ? current_log->history.get(i) : nullptr;
}
