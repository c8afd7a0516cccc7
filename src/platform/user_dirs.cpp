#include "platform/user_dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace quarn::platform {

namespace {

bool copy_out(const char *text, size_t len, char *out, size_t size) {
    if (len + 1 > size) return false;
    memcpy(out, text, len);
    out[len] = 0;
    return true;
}

bool is_dir(const char *path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder at path when it is not there; false with errno when it cannot be,
// also when something that is no folder stands in its place (EEXIST).
bool make_dir(const char *path) {
    if (is_dir(path)) return true;
    if (dir_create(path)) return true;
    const int why = errno;
    if (why == EEXIST && is_dir(path)) return true;  // made meanwhile by another program
    errno = why;
    return false;
}

size_t without_trailing_slash(const char *path) {
    size_t len = strlen(path);
    while (len > 1 && path[len - 1] == '/') --len;
    return len;
}

// The installed layout's folders, relative to the programs' folder; the build sets
// them from its install directories (cmake/install.cmake).
#if !defined(FERNWOLD_DATA_FROM_BIN) || !defined(FERNWOLD_LIBRARIES_FROM_BIN)
#error "the build names the installed data and library folders relative to the programs' folder"
#endif

// program_dir + "/" + relative, as the system resolves it (no "..", no links) when it
// exists, else as joined; false when it does not fit size bytes.
bool beside_programs(const char *program_dir, const char *relative, char *out, size_t size) {
    char joined[4096];
    const int n = snprintf(joined, sizeof joined, "%s/%s", program_dir, relative);
    if (n <= 0 || size_t(n) >= sizeof joined) return false;
    char resolved[PATH_MAX];
    const char *path = realpath(joined, resolved) ? resolved : joined;
    return copy_out(path, strlen(path), out, size);
}

bool installed_layout(const char *program_dir) {
    char data[4096];
    return beside_programs(program_dir, FERNWOLD_DATA_FROM_BIN, data, sizeof data) && is_dir(data);
}

bool game_dir(const char *program_dir, const char *installed_relative, char *out, size_t size) {
    if (!program_dir || !*program_dir) return false;
    if (installed_layout(program_dir)) return beside_programs(program_dir, installed_relative, out, size);
    return copy_out(program_dir, without_trailing_slash(program_dir), out, size);
}

// The documents folder as the environment names it, and whether it is the one made
// when missing ($HOME/Documents); false when none is named or it does not fit.
bool documents_path(char *out, size_t size, bool *made_when_missing) {
    const char *xdg = getenv("XDG_DOCUMENTS_DIR");
    *made_when_missing = false;
    if (xdg && *xdg == '/') return copy_out(xdg, without_trailing_slash(xdg), out, size);
    const char *home = getenv("HOME");
    if (!home || *home != '/') return false;
    const int n = snprintf(out, size, "%.*s/Documents", int(without_trailing_slash(home)), home);
    *made_when_missing = true;
    return n > 0 && size_t(n) < size;
}

// name inside the documents folder; false as documents_path, or when it does not fit.
bool subdir_path(const char *docs, const char *name, char *out, size_t size) {
    const int n = snprintf(out, size, "%s/%s", docs, name);
    return n > 0 && size_t(n) < size;
}

}  // namespace

bool user_documents_dir(char *out, size_t size) {
    char path[4096];
    bool made_when_missing = false;
    if (!documents_path(path, sizeof path, &made_when_missing)) return false;
    if (made_when_missing && !make_dir(path)) return false;
    return copy_out(path, strlen(path), out, size);
}

bool user_temp_dir(char *out, size_t size) {
    const char *tmp = getenv("TMPDIR");
    if (!tmp || *tmp != '/') tmp = "/tmp";
    return copy_out(tmp, without_trailing_slash(tmp), out, size);
}

bool program_path(char *out, size_t size) {
    if (size < 2) return false;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0 || size_t(n) >= size - 1) return false;
    out[n] = 0;
    return true;
}

bool program_dir(char *out, size_t size) {
    if (!program_path(out, size)) return false;
    char *slash = strrchr(out, '/');
    if (!slash) return false;
    if (slash == out) slash[1] = 0;
    else *slash = 0;
    return true;
}

bool user_documents_subdir(const char *name, char *out, size_t size) {
    char docs[4096], path[4096];
    if (!name || !*name || !user_documents_dir(docs, sizeof docs) || !subdir_path(docs, name, path, sizeof path))
        return false;
    if (!make_dir(path)) return false;
    return copy_out(path, strlen(path), out, size);
}

bool user_documents_subdir_path(const char *name, char *out, size_t size) {
    char docs[4096];
    bool made_when_missing = false;
    return name && *name && documents_path(docs, sizeof docs, &made_when_missing) && subdir_path(docs, name, out, size);
}

bool game_data_dir(const char *program_dir, char *out, size_t size) {
    return game_dir(program_dir, FERNWOLD_DATA_FROM_BIN, out, size);
}

bool game_library_dir(const char *program_dir, char *out, size_t size) {
    return game_dir(program_dir, FERNWOLD_LIBRARIES_FROM_BIN, out, size);
}

bool working_dir_get(char *out, size_t size) { return size > 0 && getcwd(out, size) != nullptr; }

bool working_dir_set(const char *path) { return path && chdir(path) == 0; }

}  // namespace quarn::platform
