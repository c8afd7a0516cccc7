/*
 * Sends errors and questions through one process-wide host pointer, which starts at a standard
 * error writer and is never null. The error and exception reports all end in show_error, so
 * changing the host redirects them together.
 */
#include "message_host.h"

#include <cstdio>

#include "string_table.h"

namespace quarn::kickup {

namespace {

class stderr_host_t : public message_host_t {
public:
    void show_message(const std::string &text, const std::string &caption, message_icon_t) override {
        fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    bool ask_yes_no(const std::string &text, const std::string &caption) override {
        fprintf(stderr, "%s: %s\n(no one to ask: No)\n", caption.c_str(), text.c_str());
        return false;
    }
};

stderr_host_t stderr_host;
message_host_t *current = &stderr_host;

}  // namespace

// The host is borrowed, not owned, so it must be unset before it is destroyed, as main does after
// run returns.
void set_message_host(message_host_t *host) { current = host ? host : &stderr_host; }

message_host_t &message_host() { return *current; }

void show_error(const std::string &text) { current->show_message(text, load_resource_string(113), MESSAGE_ERROR); }

void show_error_string(int id) { show_error(load_resource_string(id)); }

bool config_file_refusal(const base_exception_t &e) {
    return dynamic_cast<const config_file_access_exception_t *>(&e) ||
           dynamic_cast<const user_folder_exception_t *>(&e) ||
           dynamic_cast<const config_file_size_exception_t *>(&e) ||
           dynamic_cast<const config_file_damaged_exception_t *>(&e);
}

void report_exception(const base_exception_t &e) {
    // A user_folder_exception_t also counts as a refusal and gets string 115; an exception outside
    // the four tested types gets 112.
    report_exception(e, load_resource_string(config_file_refusal(e) ? 115 : 112));
}

void report_exception(const base_exception_t &e, const std::string &lead) {
    show_error(lead + "\n\nError was:  [" + e.message() + "]");
}

}  // namespace quarn::kickup
