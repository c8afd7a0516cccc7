/*
 * Mounts fixed sets of directories and archives and keeps each resulting device in a numbered
 * slot, so that it can be unmounted later. A mode picks a table of entries; these, the home and
 * temporary folders and the user's archives all go through mount_record, which makes the folder if
 * asked, mounts it and stores the device. Records that share a slot are alternatives: a new device
 * pushes out the old one. When the home folder fails to mount, the root device is told which
 * folder "/home" stood for, and unmounting takes that back.
 */
#include "qrncore/qrnutils/ufs/std_mount.h"

#include <algorithm>
#include <cstring>

#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/qrnutils/ufs/root_device.h"
#include "qrncore/qrnutils/ufs/usr_dirs.h"
#include "qrncore/strings/paths.h"
#include "qrncore/system/messages.h"

namespace quarn {

struct std_mount_t::record_t {
    // Index into m_slots. It must be below SLOT_COUNT, as clear_slot does not check it.
    uint32_t slot;
    bool create_directory;
    fs_device_type_t type;
    const char *path;  // null: given when mounting (home, temp, modifications)
    const char *mount_point;
    bool read_only;
    int32_t priority;
};

namespace {

using record_t = std_mount_t::record_t;

constexpr record_t RSRC_WRITABLE{3, true, FS_DEVICE_DIRECTORY, "rsrc", "", false, 150};
constexpr record_t RSRC{3, false, FS_DEVICE_DIRECTORY, "rsrc", "", true, 150};
// The archives rank patch (60), secure (55), base (50), so a patch file hides the same path in the
// other two, and the "rsrc" folder at 150 hides all three.
constexpr record_t BASE_ARCHIVE{4, false, FS_DEVICE_ZIP, "base.tzk", "", true, 50};
constexpr record_t SECURE_ARCHIVE{5, false, FS_DEVICE_ZIP, "secure.tzk", "", true, 55};
constexpr record_t PATCH_ARCHIVE{6, false, FS_DEVICE_ZIP, "patch.tzk", "", true, 60};
constexpr record_t BASE{0, false, FS_DEVICE_DIRECTORY, "base", "", true, 450};
constexpr record_t BASE_LIST_ONLY{0, false, FS_DEVICE_LIST_ONLY, "base", "", true, 450};
constexpr record_t BASE_TEST{10, false, FS_DEVICE_DIRECTORY, "base_test", "", true, 451};
constexpr record_t BASE_TEST_LIST_ONLY{10, false, FS_DEVICE_LIST_ONLY, "base_test", "", true, 451};
// The folder is made when missing, yet mounted read-only.
constexpr record_t USER{1, true, FS_DEVICE_DIRECTORY, "user", "", true, 350};
constexpr record_t DEP_WRITABLE{2, true, FS_DEVICE_DIRECTORY, ".dep", "", false, 0};
constexpr record_t DEP{2, false, FS_DEVICE_DIRECTORY, ".dep", "", true, 0};
constexpr record_t CONVERTER{7, false, FS_DEVICE_CONVERTING, "", "", true, 200};
// The highest priority of the records here, so a path below "/home" reaches this folder before a
// mount at the root that holds the path too.
constexpr record_t HOME{std_mount_t::SLOT_HOME, true, FS_DEVICE_DIRECTORY, nullptr, "/home", false, 650};
constexpr record_t TEMP{std_mount_t::SLOT_TEMP, false, FS_DEVICE_DIRECTORY, nullptr, "/temp", false, 1};

// The need belongs to the entry and not to the record: BASE_ARCHIVE is required in modes 0 and 1
// but optional in 5 and 6.
struct mode_entry_t {
    const record_t *record;
    bool required;
};

constexpr mode_entry_t MODE_0[] = {{&BASE_ARCHIVE, true}};
constexpr mode_entry_t MODE_1[] = {{&BASE_ARCHIVE, true}, {&SECURE_ARCHIVE, true}};
constexpr mode_entry_t MODE_2[] = {{&PATCH_ARCHIVE, true}};
// Entry order is mounting order; the priorities decide who is asked first. BASE_ARCHIVE (50) is
// mounted before CONVERTER (200) but asked after it.
constexpr mode_entry_t MODE_5[] = {{&BASE_LIST_ONLY, true}, {&BASE_TEST_LIST_ONLY, false}, {&USER, false},
                                   {&DEP, true},            {&RSRC, true},                 {&BASE_ARCHIVE, false},
                                   {&CONVERTER, true}};
constexpr mode_entry_t MODE_6[] = {{&RSRC, true}, {&BASE_ARCHIVE, false}, {&USER, false}};
constexpr mode_entry_t MODE_8[] = {{&BASE, true}, {&BASE_TEST, false}, {&RSRC_WRITABLE, true}, {&DEP_WRITABLE, true}};

struct mode_table_t {
    const mode_entry_t *entries;
    uint32_t count;
};

template <size_t N>
constexpr mode_table_t table(const mode_entry_t (&entries)[N]) {
    return {entries, uint32_t(N)};
}

mode_table_t mode_table(int32_t mode) {
    switch (mode) {
    case STD_MOUNT_GAME: return table(MODE_0);
    case STD_MOUNT_GAME_SECURE: return table(MODE_1);
    case STD_MOUNT_PATCH: return table(MODE_2);
    case STD_MOUNT_CONVERTING:
    case STD_MOUNT_CONVERTING_ALT: return table(MODE_5);
    case STD_MOUNT_CONVERTED: return table(MODE_6);
    case STD_MOUNT_CONVERTER_OUTPUT: return table(MODE_8);
    default: return {nullptr, 0};
    }
}

// ASCII letters without case, then byte order, so equal names in other cases still
// come in a fixed order.
bool name_before(const fs_direntry_t *a, const fs_direntry_t *b) {
    // Unsigned bytes keep names with bytes above 127 behind ASCII ones; plain char may be signed
    // and would put them first.
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a->name.c_str());
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b->name.c_str());
    for (size_t i = 0;; ++i) {
        unsigned cx = x[i], cy = y[i];
        if (cx >= 'A' && cx <= 'Z') cx += 'a' - 'A';
        if (cy >= 'A' && cy <= 'Z') cy += 'a' - 'A';
        // A name that ends first has a zero here, so "a" comes before "ab".
        if (cx != cy) return cx < cy;
        if (!cx) break;
    }
    return strcmp(a->name.c_str(), b->name.c_str()) < 0;
}

}  // namespace

std_mount_t::~std_mount_t() { unmount_directories(); }

void std_mount_t::clear_slot(uint32_t slot) {
    if (!m_slots[slot]) return;
    ufs_unmount(m_slots[slot]);
    m_slots[slot] = nullptr;
}

bool std_mount_t::mount_record(const record_t &record, const string &path) {
    if (record.create_directory && !fs_mkdir(path, FS_REALM_SYSTEM)) {
        error("[ufs] Unable to create directory '%s'.", path.c_str());
        return false;
    }
    // The new device is mounted before the slot is cleared, so a failure leaves the device already
    // in the slot mounted.
    fs_device_t *device = ufs_mount(record.type, path, record.mount_point, record.read_only, record.priority);
    if (!device) return false;
    clear_slot(record.slot);
    m_slots[record.slot] = device;
    return true;
}

// Slots that the mode does not name keep their devices: going from mode 5 to mode 0 replaces only
// slot 4. Call unmount_directories first when nothing of the old mode should stay.
bool std_mount_t::mount_directories(int32_t mode) {
    const mode_table_t t = mode_table(mode);
    if (!t.entries) return false;
    for (uint32_t i = 0; i < t.count; ++i) {
        const mode_entry_t &entry = t.entries[i];
        // The path is not null here: HOME and TEMP, the records without one, are in no table.
        if (!mount_record(*entry.record, entry.record->path) && entry.required) {
            error("[ufs] Unable to mount required device '%s'.", entry.record->path);
            return false;
        }
    }
    return true;
}

// Clears the home, temporary and modification slots too, not only those of a mode.
void std_mount_t::unmount_directories() {
    for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) clear_slot(slot);
    name_unmade_home(string::EMPTY);
}

void std_mount_t::unmount_temp() { clear_slot(SLOT_TEMP); }

bool std_mount_t::get_home_directory(mstring_t &out, const string &subdir) {
    if (!usr_get_homedir(out)) return false;
    return out.printf_append("/%s", subdir.c_str());
}

bool std_mount_t::mount_home(const string &subdir) {
    fs_path_t path;
    if (!get_home_directory(path, subdir)) return false;
    message("[ufs] Home directory: '%s'.", path.c_str());
    const bool mounted = mount_record(HOME, path);
    // Success forgets the folder of an earlier failure. Failure names it, so that get_system_path
    // can still tell where a path below "/home" would lie.
    name_unmade_home(mounted ? string::EMPTY : string(path.c_str()));
    if (!mounted) error("[ufs] Home directory mount failed!");
    return mounted;
}

void std_mount_t::name_unmade_home(const string &folder) {
    fs_root_device_t *root = fs_get_root_device();
    // An empty folder is passed on only when this object named one before; otherwise it could wipe
    // a name set through another std_mount_t.
    if (!root || (folder.is_empty() && !m_home_unmade)) return;
    root->name_unmade_mount(string(HOME.mount_point), folder);
    m_home_unmade = !folder.is_empty();
}

bool std_mount_t::mount_temp() {
    fs_path_t path;
    if (!usr_get_tempdir(path)) return false;
    verbose("[ufs] Temporary directory: '%s'.", path.c_str());
    if (!mount_record(TEMP, path)) {
        error("[ufs] Temporary directory mount failed.");
        return false;
    }
    return true;
}

// Continues where earlier calls stopped: after three mounted archives the next one gets slot 14
// and priority 63.
uint32_t std_mount_t::mount_user_mods(const string &dir) {
    auto_ptr_t<fs_dirlist_t> listed = fs_read_dir(dir, true, FS_REALM_SYSTEM);
    if (!listed || listed->is_empty()) return 0;
    // The pointers lead into listed, so it must stay alive and unchanged while order is in use.
    array_dyn_t<const fs_direntry_t *> order;
    for (const fs_direntry_t &entry : *listed) {
        if (!order.append(&entry)) return 0;
    }
    std::sort(order.get_data(), order.get_data() + order.get_count(), name_before);

    uint32_t mounted = 0;
    for (const fs_direntry_t *entry : order) {
        if (entry->type != FS_TYPE_FILE || !v_check_extension(entry->name, ".tzk")) continue;
        // 11 + 9 is 20, so a tenth archive ends the loop.
        if (SLOT_FIRST_MOD + m_user_mods >= SLOT_COUNT) {
            error("[ufs] Too many user modifications to mount - remove some of modifications from the directory '%s'.",
                  dir.c_str());
            break;
        }
        // Priorities run from 60 to 68: above BASE_ARCHIVE (50) and SECURE_ARCHIVE (55), below
        // RSRC (150).
        const record_t mod{SLOT_FIRST_MOD + m_user_mods, false, FS_DEVICE_ZIP, nullptr, "", true,
                           int32_t(60 + m_user_mods)};
        if (!mount_record(mod, entry->name)) {
            error("[ufs] Failed mounting user modification '%s'.", entry->name.c_str());
            // m_user_mods stays as it is, so the next archive takes the slot and priority this one
            // would have had.
            continue;
        }
        ++m_user_mods;
        ++mounted;
    }
    return mounted;
}

}  // namespace quarn
