/*
 * Keeps one shared, counted table that maps texture keys to substance indices. The first request
 * creates it and reads the file through load and parse; texture_db_load_text sends further text
 * through the same parse. Lookups build a key with texture_key, as the entries are keyed, and scan
 * the table in order. Requests and releases must pair up, since the last release frees the
 * entries. Nothing here takes a lock around the count or the table.
 */
#include "game/world/texture_substance.h"

#include <cinttypes>
#include <cstring>
#include <memory>

#include "qrncore/collections/arrays/array_dyn.h"
#include "qrncore/qrnutils/substance/substance_db.h"
#include "qrncore/qrnutils/ufs/file.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "qrncore/strings/cstring.h"
#include "qrncore/strings/paths.h"
#include "qrncore/system/host_alloc.h"
#include "qrncore/system/messages.h"

namespace quarn {

namespace {

using texture_table_t = array_dyn_t<texture_substance_t>;

// The table exists exactly while uses is above 0, even if reading its file failed.
struct texture_db_t {
    std::unique_ptr<texture_table_t> table;
    uint32_t uses = 0;
};

texture_db_t &db() {
    static texture_db_t instance;
    return instance;
}

// Tokens are separated by runs of these bytes.
constexpr char SEPARATORS[] = ":\r\n\t ";

// Reads the pairs of a NUL-terminated text, cutting it into tokens in place.
void parse(char *text, texture_table_t &table) {
    char *cursor = text;
    // "a/b: grass" followed by a line break gives the key "a/b" and the name "grass". Line ends
    // count as plain separators, so a space inside a key would split it and shift the pairs after
    // it.
    for (const char *key = v_next_token(&cursor, SEPARATORS); key; key = v_next_token(&cursor, SEPARATORS)) {
        const char *name = v_next_token(&cursor, SEPARATORS);
        if (!name) return;  // a key without a name is ignored
        const uint32_t substance = substance_name2idx(name);
        if (substance == SUBSTANCE_NONE) {
            warning("substance name %s cannot be matched with registered ones", name);
            // Both tokens are already consumed, so the next round starts at a fresh key.
            continue;
        }
        texture_substance_t entry;
        entry.key = key;
        entry.key_hash = texture_key_hash(key);
        entry.substance = substance;
        // Comparing the stored key with its source catches a copy that failed for lack of memory;
        // such an entry is left out and reading goes on.
        if (entry.key != string(key) || !table.append(std::move(entry)))
            error("[game] no memory for the texture table entry %s", key);
    }
}

void load(texture_table_t &table) {
    auto_ptr_t<file_t> file = fs_open(TEXTURE_DB_PATH, FS_REALM_VIRTUAL);
    if (!file) {
        error("can't read file %s", TEXTURE_DB_PATH);
        // A failed load leaves the table empty but existing, and the request still counts, so it
        // needs its release like any other.
        return;
    }
    const uint64_t size = file->size();
    // The read below takes a 32-bit size; a larger one would be cut short by the cast.
    if (size > UINT32_MAX) {
        error("%s size %" PRIu64 " is bigger than we can handle!", TEXTURE_DB_PATH, size);
        return;
    }
    // One byte more than the file, for the NUL that parse relies on to find the end.
    host_buffer_t buffer(size_t(size) + 1);
    if (!buffer.data || file->get_error() != FS_ERR_NONE || !file->read(buffer.data, uint32_t(size))) {
        error("error reading %s", TEXTURE_DB_PATH);
        return;
    }
    buffer.data[size] = 0;
    parse(buffer.chars(), table);
}

}  // namespace

uint32_t texture_key_hash(const string &key) { return v_fingerprint(key.c_str()); }

void texture_key(const string &path, mstring_dyn_t &key) {
    mstring_dyn_t dir, name;
    v_fnsplit(path, &dir, &name, nullptr);
    key = dir;
    key.append("/");
    key.append(name);
}

void texture_db_request() {
    texture_db_t &d = db();
    if (d.uses++ != 0) return;
    d.table = std::make_unique<texture_table_t>();
    load(*d.table);
}

void texture_db_release() {
    texture_db_t &d = db();
    if (d.uses == 0) {
        error("[game] texture_db_release without a request");
        return;
    }
    // References obtained from texture_db_entry die with the table here.
    if (--d.uses == 0) d.table.reset();
}

uint32_t substance_for_texture(const string &path) {
    mstring_dyn_t key;
    texture_key(path, key);
    const uint32_t h = texture_key_hash(key);
    if (const texture_table_t *table = db().table.get()) {
        for (uint32_t i = 0; i < table->get_count(); ++i) {
            const texture_substance_t &e = (*table)[i];
            // The hash rules out most entries cheaply, and the text comparison settles equal
            // hashes. With duplicate keys the earlier entry wins, so text appended later cannot
            // override the file.
            if (e.key_hash == h && e.key == key.c_str()) return e.substance;
        }
    }
    warning("cannot find substance for %s", path.c_str());
    return 0;
}

uint32_t texture_db_use_count() { return db().uses; }

bool texture_db_exists() { return db().table != nullptr; }

uint32_t texture_db_entry_count() { return db().table ? db().table->get_count() : 0; }

// Needs an existing table and an index below the entry count; the null table is not checked here.
const texture_substance_t &texture_db_entry(uint32_t index) { return (*db().table)[index]; }

void texture_db_load_text(const char *text, size_t length, const char *source) {
    if (!db().table) return;
    host_buffer_t buffer(length + 1);
    if (!buffer.data) {
        error("[game] no memory to read %zu bytes of %s", length, source);
        return;
    }
    // With length 0 the text is not touched, so it may be null.
    if (length) memcpy(buffer.data, text, length);
    buffer.data[length] = 0;
    parse(buffer.chars(), *db().table);
}

}  // namespace quarn
