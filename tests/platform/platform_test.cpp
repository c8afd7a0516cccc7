/*
 * Runs the clock, processor, memory and file calls against the real system. The file tests work in
 * a temporary folder of their own, and their steps build on one another: a seek decides what the
 * next read returns, and a removal decides what the next listing shows. Directory listings arrive
 * through a visitor that keeps names and kinds side by side. The last test lays out plain files,
 * links and folders, then compares what a store would find at each path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "support/temp_dir.h"

namespace quarn::platform {
namespace {

TEST(platform_clock, monotonic_and_replaceable) {
    uint64_t a = clock_usec(), b = clock_usec();
    EXPECT_LE(a, b);
    // Static storage lets the two lambdas read these values without capturing anything.
    static uint64_t fixed_usec = 42, fixed_cycles = 7;
    static const clock_source_t fixed = {[] { return fixed_usec; }, [] { return fixed_cycles; }};
    clock_set_source(&fixed);
    EXPECT_EQ(clock_usec(), 42u);
    EXPECT_EQ(clock_cycles(), 7u);
    // A source without a sleep does not wait: a minute passes at once.
    clock_sleep_msec(60000);
    // Null puts the real clock back. This has to come before the last check, which compares with
    // the real reading b, and before any later test in the same process reads the time.
    clock_set_source(nullptr);
    EXPECT_GE(clock_usec(), b);
}

TEST(platform_cpu, vendor_leaf_answers_on_x86_64) {
    cpuid_regs_t r{};
#if defined(__x86_64__)
    EXPECT_TRUE(cpu_has_cpuid());
    EXPECT_TRUE(cpu_cpuid(0, &r));
    // Leaf 0 returns in eax the highest basic leaf the processor answers, so at least 1 means leaf
    // 1 can be asked for too.
    EXPECT_GE(r.eax, 1u);
#else
    EXPECT_FALSE(cpu_cpuid(0, &r));
#endif
}

TEST(platform_memory, status_and_reserved_ranges) {
    memory_status_t st{};
    ASSERT_TRUE(memory_status(&st));
    EXPECT_GT(st.total_physical, 0u);
    void *p = memory_reserve(1 << 20);
    ASSERT_NE(p, nullptr);
    // The range starts on a 4096-byte boundary and reads as zero before anything is written. Byte
    // 12345 lies in the fourth such page (3 * 4096 = 12288), so the check reaches past the first
    // one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    EXPECT_EQ(static_cast<unsigned char *>(p)[12345], 0);
    memory_release(p, 1 << 20);
    // An empty reservation gives null instead of a pointer to nothing.
    EXPECT_EQ(memory_reserve(0), nullptr);
}

TEST(platform_files, write_seek_read) {
    test::temp_dir_t dir;
    native_file_t f;
    ASSERT_TRUE(f.open(dir.file("a").c_str(), FILE_READ | FILE_WRITE | FILE_CREATE));
    ASSERT_TRUE(f.write("hello world", 11));
    EXPECT_EQ(f.size(), 11);
    // Five back from the end of 11 bytes is offset 6, the "w" of "world". The read then asks for
    // 16 bytes and gets the 5 that remain, and the next one returns 0 at the end of the file. The
    // zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(f.seek(-5, SEEK_FROM_END), 6);
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.read(buf, 4), 0);
    native_file_t missing;
    EXPECT_FALSE(missing.open(dir.file("none").c_str(), FILE_READ));
    native_file_t folder;
    EXPECT_FALSE(folder.open(dir.path().c_str(), FILE_READ));
}

TEST(platform_files, positioned_transfers_and_stat) {
    test::temp_dir_t dir;
    native_file_t f;
    ASSERT_TRUE(f.open(dir.file("b").c_str(), FILE_READ | FILE_WRITE | FILE_CREATE | FILE_DISK_ONLY));
    ASSERT_TRUE(f.write_at("0123456789", 10, 0));
    ASSERT_TRUE(f.write_at("xy", 2, 12));  // leaves a hole of zeros
    // Positioned transfers leave the file's own position alone: after two writes it is still 0.
    EXPECT_EQ(f.tell(), 0);
    char buf[4] = {};
    ASSERT_TRUE(f.read_at(buf, 4, 8));
    // Bytes 8 to 11 are "89" and the two-byte hole between offsets 10 and 12. The explicit length
    // of 4 keeps the zeros, which would otherwise end the string.
    EXPECT_EQ(std::string(buf, 4), std::string("89\0\0", 4));
    // A positioned read is all or nothing: 11 + 4 = 15 runs past the size of 14, so it fails
    // instead of returning 3 bytes. Asking for no bytes succeeds even at offset 100.
    EXPECT_FALSE(f.read_at(buf, 4, 11));  // only 3 bytes remain
    EXPECT_TRUE(f.read_at(buf, 0, 100));
    file_info_t info;
    ASSERT_TRUE(f.stat(&info));
    EXPECT_EQ(info.kind, FILE_KIND_REGULAR);
    EXPECT_EQ(info.size, 14u);
    file_info_t by_path;
    ASSERT_TRUE(file_stat(dir.file("b").c_str(), &by_path));
    EXPECT_EQ(by_path.time, info.time);
    EXPECT_GT(info.time, file_time_from_unix(1577836800, 0));  // after 2020
    ASSERT_TRUE(file_stat(dir.path().c_str(), &by_path));
    EXPECT_EQ(by_path.kind, FILE_KIND_DIRECTORY);
    EXPECT_FALSE(file_stat(dir.file("none").c_str(), &by_path));

    // A pipe is no disk file, and looking at it does not wait for a writer.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(file_stat(dir.file("pipe").c_str(), &by_path));
    EXPECT_EQ(by_path.kind, FILE_KIND_OTHER);
    native_file_t pipe;
    EXPECT_FALSE(pipe.open(dir.file("pipe").c_str(), FILE_READ | FILE_DISK_ONLY));
}

TEST(platform_files, times_count_100_ns_from_1601) {
    EXPECT_EQ(file_time_from_unix(0, 0), 116444736000000000u);
    EXPECT_EQ(file_time_from_unix(1, 250), 116444736010000002u);
    EXPECT_EQ(file_time_from_unix(-11644473600, 0), 0u);
    EXPECT_EQ(file_time_from_unix(-11644473601, 0), 0u);
    EXPECT_EQ(file_time_from_unix(INT64_MAX, 0), UINT64_MAX);
}

// Keeps what dir_list reports, in the order it reports it; names[i] and kinds[i] belong to the
// same entry.
struct collect_t : dir_visitor_t {
    void on_entry(const char *name, const file_info_t &info) override {
        names.push_back(name);
        kinds.push_back(info.kind);
    }
    std::vector<std::string> names;
    std::vector<file_kind_t> kinds;
};

TEST(platform_files, directories_and_sorted_listings) {
    test::temp_dir_t dir;
    const std::string sub = dir.file("Sub");
    EXPECT_TRUE(dir_create(sub.c_str()));
    EXPECT_TRUE(dir_create(sub.c_str()));  // already there
    for (const char *name : {"b.txt", "B.txt", "a.TXT", "_x", "c"}) test::write_file(dir.file(name), "1");
    EXPECT_FALSE(dir_create(dir.file("c").c_str()));  // a file is in the way

    collect_t all;
    ASSERT_TRUE(dir_list(dir.path().c_str(), all));
    // The order is that of lower-cased names, with the exact bytes settling a tie: "_" (0x5F)
    // comes before "a" (0x61), "B.txt" before "b.txt", and "Sub" after "c". The entries "." and
    // ".." are not reported.
    EXPECT_EQ(all.names, (std::vector<std::string>{"_x", "a.TXT", "B.txt", "b.txt", "c", "Sub"}));
    EXPECT_EQ(all.kinds[5], FILE_KIND_DIRECTORY);
    EXPECT_EQ(all.kinds[0], FILE_KIND_REGULAR);

    // Each removal takes its own kind only: dir_remove refuses a file and file_remove refuses a
    // folder. Both are still there for the matching calls that follow.
    EXPECT_FALSE(dir_remove(dir.file("c").c_str()));
    EXPECT_FALSE(file_remove(sub.c_str()));
    EXPECT_TRUE(file_remove(dir.file("c").c_str()));
    EXPECT_TRUE(dir_remove(sub.c_str()));
    EXPECT_FALSE(dir_remove(sub.c_str()));
    collect_t rest;
    ASSERT_TRUE(dir_list(dir.path().c_str(), rest));
    EXPECT_EQ(rest.names, (std::vector<std::string>{"_x", "a.TXT", "B.txt", "b.txt"}));
    collect_t none;
    // Listing a folder that is gone fails, which tells it apart from an empty one.
    EXPECT_FALSE(dir_list(sub.c_str(), none));
}

}  // namespace
}  // namespace quarn::platform

namespace quarn::test {
namespace {

// What a store would meet, looked at without writing: the file where links lead, what
// is the player's to keep (a folder, a link to nothing or round in a loop, a file
// without a write bit, which holds for the superuser too), and a folder the user may
// not write in.
TEST(platform_files, a_store_looks_through_links_and_at_what_it_must_not_replace) {
    namespace fs = std::filesystem;
    temp_dir_t dir;
    write_file(dir.file("plain"), "x");
    write_file(dir.file("frozen"), "x");
    fs::permissions(dir.file("frozen"), fs::perms(0444));
    fs::create_directory(dir.file("folder"));
    fs::create_directory(dir.file("elsewhere"));
    write_file(dir.file("elsewhere/target"), "x");
    fs::create_symlink(dir.file("elsewhere/target"), dir.file("link"));
    fs::create_symlink(dir.file("link"), dir.file("link_to_link"));
    // Nothing named "gone" is ever made, so this link leads nowhere. The next two links point at
    // each other; a link can be made before its target exists.
    fs::create_symlink(dir.file("gone"), dir.file("dangling"));
    fs::create_symlink(dir.file("loop_back"), dir.file("loop"));
    fs::create_symlink(dir.file("loop"), dir.file("loop_back"));
    fs::create_symlink(dir.file("frozen"), dir.file("link_to_frozen"));
    // Paths reached through a working link are expected in canonical form, since the temporary
    // folder's own path may contain links. Other rows expect the path as it was given, and a
    // broken or looping link is reported at the link itself. Rows that leave out the two flags
    // expect false.
    const struct {
        const char *name;
        platform::file_store_state_t state;
        std::string where;
        bool write_protected = false;  // file_write_protected
        bool loops = false;            // file_link_loops
    } cases[] = {
        {"plain", platform::FILE_STORE_OK, dir.file("plain")},
        {"not_there_yet", platform::FILE_STORE_OK, dir.file("not_there_yet")},
        {"new_folder/new_file", platform::FILE_STORE_OK, dir.file("new_folder/new_file")},
        {"frozen", platform::FILE_STORE_READ_ONLY, dir.file("frozen"), true},
        {"link_to_frozen", platform::FILE_STORE_READ_ONLY, fs::canonical(dir.file("frozen")).string(), true},
        {"folder", platform::FILE_STORE_NOT_A_FILE, dir.file("folder")},
        {"link", platform::FILE_STORE_OK, fs::canonical(dir.file("elsewhere/target")).string()},
        {"link_to_link", platform::FILE_STORE_OK, fs::canonical(dir.file("elsewhere/target")).string()},
        {"dangling", platform::FILE_STORE_DANGLING_LINK, dir.file("dangling")},
        {"loop", platform::FILE_STORE_DANGLING_LINK, dir.file("loop"), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::file_store_state_t state = platform::FILE_STORE_OK;
        char where[4096];
        // The check succeeds even when the state it reports forbids a store; the state carries
        // that answer.
        ASSERT_TRUE(platform::file_store_check(dir.file(c.name).c_str(), &state, where, sizeof where));
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(std::string(where), c.where);
        EXPECT_EQ(platform::file_write_protected(dir.file(c.name).c_str()), c.write_protected);
        EXPECT_EQ(platform::file_link_loops(dir.file(c.name).c_str()), c.loops);
    }
    char small[4];
    platform::file_store_state_t state;
    EXPECT_FALSE(platform::file_store_check(dir.file("plain").c_str(), &state, small, sizeof small)) << "no room";
    EXPECT_FALSE(fs::exists(dir.file("new_folder"))) << "nothing is made";
    // A folder the user may not write in; the superuser writes anywhere (the game's
    // scenario tests run the program as another user for this).
    if (geteuid() != 0) {
        fs::create_directory(dir.file("locked"));
        write_file(dir.file("locked/file"), "x");
        fs::permissions(dir.file("locked"), fs::perms(0555));
        // The folder decides here, even for a file that already exists in it. For
        // "locked/deeper/new", whose parent does not exist, the nearest existing folder is the one
        // reported.
        for (const char *name : {"locked/file", "locked/new", "locked/deeper/new"}) {
            SCOPED_TRACE(name);
            char where[4096];
            ASSERT_TRUE(platform::file_store_check(dir.file(name).c_str(), &state, where, sizeof where));
            EXPECT_EQ(state, platform::FILE_STORE_FOLDER_LOCKED);
            EXPECT_EQ(std::string(where), dir.file("locked"));
        }
        // Without the write bit an ordinary user can not delete what is in the folder, so it goes
        // back on before the temporary folder is cleared.
        fs::permissions(dir.file("locked"), fs::perms(0755));
    }
}

}  // namespace
}  // namespace quarn::test
