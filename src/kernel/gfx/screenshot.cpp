#include "kernel/gfx/screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "kernel/atomic_file.h"
#include "kernel/kernel_files.h"
#include "platform/files.h"
#include "platform/whole_file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/fs_device.h"
#include "qrncore/system/host_alloc.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

uint32_t counter = 0;

// Where libpng's output goes: the open file, and whether a write failed (later
// writes are skipped) with the system's error number of the failure.
struct png_sink_t {
    file_t *file;
    bool failed;
    int error_code;
};

void sink_write(png_structp png, png_bytep data, size_t length) {
    png_sink_t *sink = static_cast<png_sink_t *>(png_get_io_ptr(png));
    if (sink->failed) return;
    errno = 0;
    if (length > UINT32_MAX || !sink->file->write(data, uint32_t(length))) {
        sink->failed = true;
        sink->error_code = errno ? errno : EIO;
    }
}

void sink_flush(png_structp) {}

// The part that runs under libpng's error return. Only plain data lives here: a
// longjmp out of libpng must not skip a destructor.
bool write_under_error_return(png_structp png, png_infop info, const r_image_t *image, png_bytep *rows,
                              png_sink_t *sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, sink_write, sink_flush);
    png_set_IHDR(png, info, image->width, image->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (uint32_t i = 0; i < image->height; ++i) rows[i] = image->pixels + size_t(i) * image->width * 3;
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool png_write_image(file_t &file, const r_image_t &image) {
    // libpng refuses a structure made for another version than its own, and no
    // screenshot would be written: the header's own version is asked for.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        error("[png] Failed to configure libpng library.");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error("[png] Failed to configure libpng library for image writing.");
        return false;
    }
    png_bytep *rows = static_cast<png_bytep *>(qrncore_system_new_vector(sizeof(png_bytep) * (image.height + 1u)));
    png_sink_t sink{&file, false, 0};
    const bool written = rows && image.pixels && write_under_error_return(png, info, &image, rows, &sink);
    png_destroy_write_struct(&png, &info);
    if (rows) qrncore_system_delete_vector(rows);
    if (!written) return false;
    if (sink.failed) {
        // The caller names the file and tells why: one line for one failure.
        errno = sink.error_code;
        return false;
    }
    return true;
}

bool screenshot_name(char *out, size_t size, const char *pattern, uint32_t number) {
    if (size == 0) return false;
    size_t n = 0;
    bool used = false;
    auto put = [&](char c) {
        if (n + 1 >= size) return false;
        out[n++] = c;
        return true;
    };
    for (const char *p = pattern; *p; ++p) {
        if (*p != '%') {
            if (!put(*p)) return false;
            continue;
        }
        ++p;
        if (*p == '%') {
            if (!put('%')) return false;
            continue;
        }
        const bool zero = *p == '0';
        if (zero) ++p;
        unsigned width = 0;
        while (*p >= '0' && *p <= '9' && width < 100) width = width * 10 + unsigned(*p++ - '0');
        if (*p != 'u' || used) return false;
        used = true;
        char digits[16];
        const int len = snprintf(digits, sizeof digits, "%u", number);
        for (unsigned pad = unsigned(len); pad < width; ++pad)
            if (!put(zero ? '0' : ' ')) return false;
        for (int i = 0; i < len; ++i)
            if (!put(digits[i])) return false;
    }
    out[n] = 0;
    return true;
}

uint32_t screenshot_counter() { return counter; }

void screenshot_set_counter(uint32_t number) { counter = number; }

namespace {

// The system's words for an error number; without one (no system call failed), what
// refused instead.
const char *reason_of(int code, const char *otherwise) { return code ? strerror(code) : otherwise; }

// Creates the temporary file of a picture at name, or says why not in one line:
// where the picture (or the folder that takes no new file) lies in the system, and
// the reason.
auto_ptr_t<file_t>::ret_t create_screenshot(const char *name, const char *temp) {
    store_check_t check;
    check_store(name, check);
    if (const char *why = store_check_why(check)) {
        error("Unable to create screenshot file '%s' (%s): %s.", name, check.where.c_str(), why);
        return nullptr;
    }
    // Through the devices themselves: the file system's own line would tell the same
    // failure a second time, without the reason.
    errno = 0;
    auto_ptr_t<file_t> file = kernel_file_create_new(string(temp), FS_REALM_VIRTUAL, string(name));
    if (file) return file;
    const int code = errno;
    mstring_dyn_t shown;
    kernel_file_system_name(string(name), shown);
    error("Unable to create screenshot file '%s' (%s): %s.", name, shown.c_str(),
          reason_of(code, "no folder of the game takes a new file there"));
    return nullptr;
}

// The next name of the pattern that nothing holds, from the counter on (which moves
// past it); false at the limit or for a bad pattern (logged).
bool next_free_name(const char *pattern, char (&name)[FS_PATH_MAX]) {
    while (counter < SCREENSHOT_LIMIT) {
        if (!screenshot_name(name, sizeof name, pattern, counter)) {
            error("Bad screenshot file name pattern '%s'.", pattern);
            return false;
        }
        ++counter;
        if (!fs_stat(string(name), nullptr, FS_REALM_VIRTUAL)) return true;
    }
    error("Refusing to create more screenshot images. (%u limit exceeded)", SCREENSHOT_LIMIT);
    return false;
}

}  // namespace

bool screenshot_save_as(const r_image_t *image, const char *pattern, mstring_t &tried) {
    tried.copy("");
    char name[FS_PATH_MAX], temp[FS_PATH_MAX];
    if (!next_free_name(pattern, name)) return false;
    tried.copy(name);
    // Written whole beside its name first: a picture cut short (a full disk, the
    // program killed) is never one under a picture's name.
    if (!platform::file_temp_path(name, temp, sizeof temp)) {
        error("Unable to create screenshot file '%s': the name is too long for its temporary file.", name);
        return false;
    }
    auto_ptr_t<file_t> file(create_screenshot(name, temp));
    if (!file) return false;
    errno = 0;
    const bool written = png_write_image(*file, *image);
    const int code = errno;
    file.reset();
    if (!written) {
        mstring_dyn_t shown;
        kernel_file_system_name(string(name), shown);
        fs_remove(string(temp), FS_REALM_VIRTUAL);
        error("Error writing screenshot image '%s' (%s): %s.", name, shown.c_str(),
              reason_of(code, "libpng refused the image"));
        return false;
    }
    // Put under its name only where no picture is: another game taking one at the same
    // moment keeps its own, and this one takes the next free name.
    platform::file_clear_error();
    while (!kernel_file_place_new(string(temp), string(name))) {
        if (!fs_stat(string(name), nullptr, FS_REALM_VIRTUAL) || !next_free_name(pattern, name)) {
            const int why = platform::file_last_error();
            mstring_dyn_t shown;
            kernel_file_system_name(string(tried.c_str()), shown);
            fs_remove(string(temp), FS_REALM_VIRTUAL);
            error("Error writing screenshot image '%s' (%s): %s.", tried.c_str(), shown.c_str(),
                  reason_of(why, "it could not be put in its place"));
            return false;
        }
        tried.copy(name);
    }
    // A picture cut short by a run that ended took the same free name: its file goes.
    mstring_dyn_t placed;
    kernel_file_system_name(string(name), placed);
    platform::file_remove_stale_temps(placed.c_str());
    message("Screenshot written: '%s'.", name);
    return true;
}

}  // namespace quarn

using namespace quarn;

bool screenshot_save(const r_image_t *image, const char *pattern) {
    mstring_dyn_t tried;
    return screenshot_save_as(image, pattern, tried);
}
