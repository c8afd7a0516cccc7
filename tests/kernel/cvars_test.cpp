#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/atomic_file.h"
#include "kernel/console/commands.h"
#include "kernel/console/cvars.h"
#include "qrncore/qrnutils/ufs/fs.h"
#include "outside/qrnshared/qrnshared.h"
#include "program_run.h"
#include "support/file_size_limit.h"
#include "support/next_temp_files.h"
#include "support/message_capture.h"
#include "support/temp_dir.h"
#include "test_module.h"

namespace quarn::test {
namespace {

class variables : public ::testing::Test {
protected:
    void SetUp() override {
        cmd_register_builtins();
        fs_startup();
        m_mount = ufs_mount(FS_DEVICE_DIRECTORY, dir.path().c_str(), "/home", false, 0);
        ASSERT_NE(m_mount, nullptr);
    }
    void TearDown() override {
        ufs_unmount(m_mount);
        fs_shutdown();
        for (cvar_t *v : {&a, &b, &c, &a_again, &x})
            if (v->hash) cvar_unregister_variable(v);
        cvar_free_dynamic();
    }

    cvar_t a{"alpha", "1", cvar_t::STORED};
    cvar_t b{"beta", "2"};  // not stored
    cvar_t c{"gamma", "three words here", cvar_t::STORED};
    cvar_t a_again{"alpha", "shadow"};
    cvar_t x{"x", "0", cvar_t::STORED};
    temp_dir_t dir;  // mounted at "/home"
    fs_device_t *m_mount = nullptr;
    message_capture_t log;
};

TEST_F(variables, names_hash_to_their_byte_sum) {
    EXPECT_EQ(cvar_hash(""), 13385u);
    EXPECT_EQ(cvar_hash("ab"), cvar_hash("ba"));
    EXPECT_EQ(cvar_hash("\xff"), uint32_t(-1)) << "bytes count as signed characters";
    cvar_t ab{"ab", "first"}, ba{"ba", "second"};
    cvar_register_variable(&ab);
    cvar_register_variable(&ba);
    EXPECT_EQ(cvar_get("ab"), &ab);
    EXPECT_EQ(cvar_get("ba"), &ba);
    EXPECT_EQ(cvar_get_list(), &ba) << "newest first";
    cvar_unregister_variable(&ab);
    cvar_unregister_variable(&ba);
}

TEST_F(variables, uset_makes_a_dynamic_variable_that_a_registration_adopts) {
    EXPECT_TRUE(cmd_execute("uset x 1"));
    cvar_t *dynamic = cvar_get("x");
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->dynamic, 1);
    cvar_register_variable(&x);
    EXPECT_EQ(cvar_get("x"), &x) << "the dynamic record is gone";
    EXPECT_STREQ(x.get_text(), "1");
    EXPECT_STREQ(x.default_text, "0");
}

TEST_F(variables, a_second_static_registration_becomes_the_value_of_the_first) {
    cvar_register_variable(&a);
    cvar_register_variable(&a_again);
    EXPECT_EQ(cvar_get("alpha"), &a);
    EXPECT_EQ(a_again.hash, 0u) << "the shadow is not in the list";
    EXPECT_STREQ(a.get_text(), "shadow");
    EXPECT_TRUE(cmd_execute("alpha changed"));
    EXPECT_STREQ(a_again.get_text(), "changed") << "setting the first sets the one in effect";
    // Unregistering the shadow dissolves the link, which would dangle otherwise.
    cvar_unregister_variable(&a_again);
    EXPECT_EQ(a.link_target, nullptr);
    EXPECT_STREQ(a.get_text(), "1");
}

TEST_F(variables, refused_registrations_change_nothing) {
    cvar_register_variable(&a);
    a.set("kept");
    cvar_register_variable(&a);
    EXPECT_TRUE(log.contains("[cvar] Ignoring attempt to register a cvar 'alpha' for the second time."));
    EXPECT_STREQ(a.get_text(), "kept") << "a second registration keeps the value";

    cvar_t *d = new cvar_t;
    d->set_name("alpha");
    _cvar_register_variable(d, true);
    EXPECT_TRUE(log.contains("[cvar] error registering shadow variable 'alpha'"));
    EXPECT_EQ(d->hash, 0u);
    delete d;

    cvar_unregister_variable(&b);
    EXPECT_TRUE(log.contains("[cvar] Ignoring attempt to unregister an unregistered cvar 'beta'."));
}

TEST_F(variables, links_forward_reads_and_refuse_circles) {
    cvar_register_variable(&a);
    cvar_register_variable(&b);
    cvar_link(&a, &b);
    EXPECT_STREQ(a.get_text(), "2");
    EXPECT_EQ(b.linked_from, &a);
    cvar_link(&b, &a);
    EXPECT_TRUE(log.contains("would make a circle"));
    EXPECT_EQ(b.link_target, nullptr);
    cvar_unlink(&a);
    cvar_unlink(nullptr);
    cvar_link(nullptr, &a);
    EXPECT_STREQ(a.get_text(), "1");
    EXPECT_EQ(b.linked_from, nullptr);
}

bool refuse_negative(const cvar_t *, const char *value) { return value[0] != '-'; }
int changes = 0;
void count_change(cvar_t *) { ++changes; }

TEST_F(variables, hooks_check_and_hear_every_value) {
    cvar_t hooked{"hooked", "5", 0, refuse_negative, count_change};
    cvar_register_variable(&hooked);
    changes = 0;
    EXPECT_FALSE(hooked.set("-1"));
    EXPECT_TRUE(hooked.set("0x10"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hooked.get_int(), 16);
    EXPECT_TRUE(hooked.set("2.5"));
    EXPECT_FLOAT_EQ(hooked.get_float(), 2.5f);
    cvar_t fixed{"fixed", "1", cvar_t::READ_ONLY};
    EXPECT_FALSE(fixed.set("2"));
    EXPECT_STREQ(fixed.get_text(), "1");
    cvar_unregister_variable(&hooked);
}

// A setting that is a number refuses, with the reason, a value that is no number or
// whose number is no finite float, and keeps its value.
TEST_F(variables, a_number_setting_refuses_what_is_no_finite_number) {
    cvar_t number{"number", "0.33", 0, cvar_finite_number};
    cvar_register_variable(&number);
    for (const char *bad : {"nan", "inf", "abc", "", "0.5x", "1e39", "-1e39", "1e400"}) {
        log.clear();
        EXPECT_FALSE(number.set(bad)) << bad;
        EXPECT_STREQ(number.get_text(), "0.33") << bad;
        EXPECT_TRUE(log.contains(std::string("number: '") + bad + "' is refused (not a finite number)")) << bad;
    }
    for (const char *good : {"3e38", " -2 ", "0", "0.25"}) EXPECT_TRUE(number.set(good)) << good;
    EXPECT_FLOAT_EQ(number.get_float(), 0.25f);
    cvar_unregister_variable(&number);
}

TEST_F(variables, over_long_names_and_values_are_cut_with_a_warning) {
    const std::string long_name(40, 'n'), long_value(80, 'v');
    EXPECT_TRUE(cmd_execute(("uset " + long_name + " " + long_value).c_str()));
    EXPECT_TRUE(log.contains("[cvar] Name '" + long_name + "' is longer than 31 characters"));
    EXPECT_TRUE(log.contains("is longer than 63 characters - cut"));
    const cvar_t *v = cvar_get(long_name.substr(0, 31).c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->get_text()), long_value.substr(0, 63));
}

TEST_F(variables, the_configuration_file_byte_for_byte) {
    cvar_register_variable(&a);
    cvar_register_variable(&b);
    cvar_register_variable(&c);
    a.set("on");
    EXPECT_TRUE(cmd_execute("uset dyn 9"));  // made at run time: never written
    process_store_cfg("/home/config.cfg");
    EXPECT_EQ(read_file(dir.file("config.cfg")),
              "# quarn3d variable config data\r\n\r\n"
              "uset gamma \"three words here\"\r\n"
              "uset alpha \"on\"\r\n");

    // Read back as a command file into fresh registrations.
    cvar_unregister_variable(&a);
    cvar_unregister_variable(&c);
    a.set("1");
    c.set("x");
    EXPECT_TRUE(cmd_execute("exec /home/config.cfg"));
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
    cvar_register_variable(&a);
    cvar_register_variable(&c);
    EXPECT_STREQ(a.get_text(), "on");
    EXPECT_STREQ(c.get_text(), "three words here");
}

// Values are user data (a player's name, a bound command): each survives a store and
// an "exec" unchanged, and the second store writes the first one's bytes. A value
// longer than the record holds is cut once, when it is set.
TEST_F(variables, every_value_survives_store_and_exec) {
    const std::string long_value(255, 'v');
    for (const std::string &value :
         {std::string("Hunter #1"), std::string("say \"hi\""), std::string("C:\\games\\"), std::string("\\\""),
          std::string("a; b"), std::string("  two  blanks  "), std::string(""), std::string("#"),
          std::string("\"#\" \\# \\\"#"), long_value}) {
        SCOPED_TRACE(value);
        cvar_register_variable(&x);
        x.set(value.c_str());
        const std::string kept = x.get_text();
        EXPECT_EQ(kept, value.substr(0, 63));
        process_store_cfg("/home/config.cfg");
        const std::string first = read_file(dir.file("config.cfg"));

        cvar_unregister_variable(&x);
        x.set("0");
        EXPECT_TRUE(cmd_execute("exec /home/config.cfg"));
        cvar_register_variable(&x);  // adopts what the file made
        EXPECT_EQ(std::string(x.get_text()), kept);
        process_store_cfg("/home/config.cfg");
        EXPECT_EQ(read_file(dir.file("config.cfg")), first);
        cvar_unregister_variable(&x);
        cvar_free_dynamic();
    }
}

// A line break would start a command of its own inside the file, any other byte no
// text line holds would make the file one that is not run at all: the value is left
// out, the other variables are stored, and the file reads.
TEST_F(variables, a_value_that_no_text_line_holds_is_not_stored) {
    const struct {
        const char *value;
        const char *said;
    } cases[] = {
        {"1\nexec other", "[cvar] Value of 'x' holds a line break - not stored"},
        {"red\x1b[0m", "[cvar] Value of 'x' holds the byte 0x1b, which no text line holds - not stored"},
        {"del\x7f", "[cvar] Value of 'x' holds the byte 0x7f, which no text line holds - not stored"},
    };
    for (const auto &c : cases) {
        cvar_register_variable(&a);
        cvar_register_variable(&x);
        x.set(c.value);
        process_store_cfg("/home/config.cfg");
        EXPECT_EQ(read_file(dir.file("config.cfg")), "# quarn3d variable config data\r\n\r\nuset alpha \"1\"\r\n");
        EXPECT_TRUE(log.contains(c.said)) << c.said;
        EXPECT_EQ(cmd_file_check("/home/config.cfg").state, CMD_FILE_READS);
        cvar_unregister_variable(&a);
        cvar_unregister_variable(&x);
    }
}

// A configuration that is not text (a binary file, a line longer than the reader
// takes, whose pieces would run as lines of their own) runs none of its lines. Before
// the settings are stored over it, its bytes are kept under a name of their own; a
// file kept already is not kept twice, another one goes beside it.
TEST_F(variables, a_configuration_that_is_not_text_runs_nothing_and_is_kept_before_it_is_stored_over) {
    using namespace std::string_literals;
    const std::string binary = "uset alpha on\r\n\0\x01\xff\x7fuset gamma junk\r\n"s;
    const std::string long_line = "uset alpha on\r\nuset gamma \"" + std::string(CMD_FILE_MAX_BYTES - 40, 'j') + "\"\r\n";
    const struct {
        std::string text;
        const char *kept_as;
        const char *said;
    } cases[] = {
        {binary, "config.cfg.damaged", "line 2 holds the byte 0x00, which no text line holds"},
        {binary, "config.cfg.damaged", nullptr},  // found again: kept already
        {long_line, "config.cfg.damaged.2", "line 2 has 1048549 bytes, more than the 1024 a line may have"},
    };
    cvar_register_variable(&a);
    cvar_register_variable(&c);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kept_as);
        write_file(dir.file("config.cfg"), k.text);
        log.clear();
        EXPECT_TRUE(cmd_execute("exec /home/config.cfg"));
        if (k.said) {
            EXPECT_TRUE(log.contains(std::string("[cmd] The command file '/home/config.cfg' does not read as text: ") +
                                     k.said + " - none of it is run."));
        }
        EXPECT_STREQ(a.get_text(), "1") << "no line of it ran";
        EXPECT_STREQ(c.get_text(), "three words here");
        EXPECT_EQ(cmd_file_check("/home/config.cfg").state, CMD_FILE_DAMAGED);

        process_store_cfg("/home/config.cfg");
        EXPECT_TRUE(log.contains(std::string("[cvar] '/home/config.cfg' does not read as a command file: it is kept as "
                                             "'/home/") +
                                 k.kept_as + "', and the settings take its place."));
        EXPECT_TRUE(read_file(dir.file(k.kept_as)) == k.text) << "kept byte for byte";
        EXPECT_EQ(read_file(dir.file("config.cfg")),
                  "# quarn3d variable config data\r\n\r\nuset gamma \"three words here\"\r\nuset alpha \"1\"\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("config.cfg.damaged.3")));

    // With every name taken the file stays as it is, and nothing is stored over it.
    write_file(dir.file("config.cfg.damaged"), "another");
    for (int n = 2; n <= 20; ++n) write_file(dir.file("config.cfg.damaged." + std::to_string(n)), "another");
    const std::string third = "\x01";
    write_file(dir.file("config.cfg"), third);
    process_store_cfg("/home/config.cfg");
    EXPECT_TRUE(log.contains("[cvar] '/home/config.cfg' does not read as a command file and cannot be kept aside - "
                             "the settings are not stored over it."));
    EXPECT_EQ(read_file(dir.file("config.cfg")), third);
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());
}

// What the player wrote into the file stays through a store: comments, other
// commands and variables the game does not store, in their order, with LF line ends
// made CR LF. Each stored variable's line takes the place of its first line there (a
// second one would set it back, and goes), and those not there follow. The header
// comes first.
TEST_F(variables, the_players_lines_stay_and_each_setting_takes_its_first_line) {
    cvar_register_variable(&a);
    cvar_register_variable(&c);
    a.set("on");
    write_file(dir.file("config.cfg"), "# my settings\nuset alpha \"off\"\r\nbind f1 \"say hi\"\r\n\r\n"
                                       "uset beta \"7\"\nuset alpha \"1\"\n# the end");
    EXPECT_EQ(cvar_store_settings("/home/config.cfg"), CVAR_STORE_DONE);
    EXPECT_EQ(read_file(dir.file("config.cfg")),
              "# quarn3d variable config data\r\n\r\n# my settings\r\nuset alpha \"on\"\r\nbind f1 \"say hi\"\r\n\r\n"
              "uset beta \"7\"\r\n# the end\r\nuset gamma \"three words here\"\r\n");
    // Stored again, the file is what it was.
    const std::string first = read_file(dir.file("config.cfg"));
    EXPECT_EQ(cvar_store_settings("/home/config.cfg"), CVAR_STORE_DONE);
    EXPECT_EQ(read_file(dir.file("config.cfg")), first);

    std::vector<std::string> read;
    EXPECT_TRUE(cvar_read_settings(
        "/home/config.cfg",
        [](const char *name, const char *value, void *out) {
            static_cast<std::vector<std::string> *>(out)->push_back(std::string(name) + "=" + value);
        },
        &read));
    EXPECT_EQ(read, (std::vector<std::string>{"alpha=on", "beta=7", "gamma=three words here"}));
    EXPECT_FALSE(cvar_read_settings("/home/none.cfg", [](const char *, const char *, void *) {}, nullptr));
}

TEST_F(variables, a_failed_store_keeps_the_old_file) {
    write_file(dir.file("config.cfg"), "old settings");
    cvar_register_variable(&a);
    blocked_temp_files_t blocked(dir.file("config.cfg"));  // the temporary file cannot be made
    const std::string temp = "/home/" + blocked.first().substr(dir.path().size() + 1);
    EXPECT_EQ(cvar_store_settings("/home/config.cfg"), CVAR_STORE_FAILED);
    EXPECT_EQ(last_write_failure().error, EISDIR);
    EXPECT_EQ(read_file(dir.file("config.cfg")), "old settings");
    EXPECT_TRUE(log.contains("[cvar] Unable to open a cvar file beside '/home/config.cfg' for writing ('" + temp + "')."));
    blocked.clear();
    {
        file_size_limit_t limit(20);
        ASSERT_TRUE(limit.in_force());
        EXPECT_EQ(cvar_store_settings("/home/config.cfg"), CVAR_STORE_FAILED);
    }
    EXPECT_EQ(last_write_failure().error, EFBIG);
    EXPECT_EQ(read_file(dir.file("config.cfg")), "old settings");
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());

    process_store_cfg("/nowhere/config.cfg");
    EXPECT_TRUE(log.contains("beside '/nowhere/config.cfg'"));
}

// A configuration file far past any real one is neither run nor stored over: the
// player's file stays byte for byte. One of exactly the largest size runs.
TEST_F(variables, a_configuration_file_too_large_to_run_is_kept_as_it_is) {
    cvar_register_variable(&a);
    const std::string head = "uset alpha on\r\n";
    std::string oversized = head;
    while (oversized.size() + 1000 <= CMD_FILE_MAX_BYTES) oversized += std::string(998, '#') + "\r\n";
    oversized.resize(CMD_FILE_MAX_BYTES + 1, '#');
    ASSERT_EQ(oversized.size(), CMD_FILE_MAX_BYTES + 1);
    write_file(dir.file("config.cfg"), oversized);
    EXPECT_TRUE(cmd_execute("exec /home/config.cfg"));
    EXPECT_TRUE(log.contains("The command file '/home/config.cfg' is bigger than we can handle: size 1048577."));
    EXPECT_STREQ(a.get_text(), "1") << "no line of it ran";
    process_store_cfg("/home/config.cfg");
    EXPECT_TRUE(log.contains("[cvar] '/home/config.cfg' has 1048577 bytes, more than the 1048576 a command file may "
                             "have - the settings are not stored over it."));
    EXPECT_EQ(read_file(dir.file("config.cfg")), oversized);
    EXPECT_EQ(temp_files_in(dir.path()), std::vector<std::string>());

    oversized.erase(head.size(), 1);
    write_file(dir.file("config.cfg"), oversized);
    log.clear();
    EXPECT_TRUE(cmd_execute("exec /home/config.cfg"));
    EXPECT_FALSE(log.contains("bigger than we can handle"));
    EXPECT_STREQ(a.get_text(), "on");
    process_store_cfg("/home/config.cfg");
    // The comment lines are the player's and stay.
    std::string stored = oversized;
    stored.replace(0, head.size(), "# quarn3d variable config data\r\n\r\nuset alpha \"on\"\r\n");
    EXPECT_EQ(read_file(dir.file("config.cfg")), stored + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("config.cfg.damaged")));
}

// Files kept in memory: a device with no place in the operating system, where the
// configuration file cannot be renamed and is copied over instead.
class memory_device_t : public fs_device_t {
public:
    memory_device_t() : fs_device_t("", false) {}

    class string_file_t : public file_t {
    public:
        explicit string_file_t(std::string &bytes) : file_t("<string>"), m_bytes(bytes) {}

    protected:
        bool io_read(void *buf, uint32_t len, uint64_t offset) override {
            if (offset + len > m_bytes.size()) return false;
            memcpy(buf, m_bytes.data() + offset, len);
            return true;
        }
        bool io_write(const void *buf, uint32_t len, uint64_t offset) override {
            if (m_bytes.size() < offset + len) m_bytes.resize(offset + len);
            memcpy(m_bytes.data() + offset, buf, len);
            return true;
        }
        bool io_stat(fs_stat_t *out) override {
            out->type = FS_TYPE_FILE;
            out->size = m_bytes.size();
            return true;
        }

    private:
        std::string &m_bytes;
    };

    auto_ptr_t<file_t>::ret_t open(const string &path) override {
        auto it = files.find(path.c_str());
        return it == files.end() ? nullptr : auto_ptr_t<file_t>(new string_file_t(it->second));
    }
    auto_ptr_t<file_t>::ret_t create(const string &path) override {
        std::string &bytes = files[path.c_str()];
        bytes.clear();
        return auto_ptr_t<file_t>(new string_file_t(bytes));
    }
    bool remove(const string &path) override { return files.erase(path.c_str()) == 1; }
    bool stat(const string &path, fs_stat_t *out) override {
        auto it = files.find(path.c_str());
        if (it == files.end()) return false;
        out->type = FS_TYPE_FILE;
        out->size = it->second.size();
        return true;
    }

    std::map<std::string, std::string> files;
};

TEST_F(variables, a_file_without_a_place_in_the_system_is_copied_into_place) {
    memory_device_t memory;
    memory.files["/config.cfg"] = "old settings that are much longer than the new ones";
    ASSERT_TRUE(ufs_mount_device(&memory, "/mem", 10));
    cvar_register_variable(&a);
    process_store_cfg("/mem/config.cfg");
    EXPECT_EQ(memory.files["/config.cfg"], "# quarn3d variable config data\r\n\r\n"
                                           "old settings that are much longer than the new ones\r\nuset alpha \"1\"\r\n");
    EXPECT_EQ(memory.files.size(), 1u) << "no temporary file is left";
    ufs_unmount_device(&memory);
}

// What the boot showed at the moment the test module executed.
std::string seen_at_execute;

void look_around() {
    seen_at_execute.clear();
    for (const char *name : {"a", "b", "c", "qs_locale"}) {
        const cvar_t *v = cvar_get(name);
        seen_at_execute += std::string(name) + "=" + (v ? v->get_text() : "-") + (v && v->dynamic ? "d " : " ");
    }
}

TEST(variables_boot, env_values_come_before_the_layers_start_and_lenv_values_after) {
    temp_dir_t dir;
    message_capture_t log;
    test_module.on_execute = look_around;
    EXPECT_EQ(run_kernel_from(dir.path(), {"-env", "a=1", "qs_locale=de", "novalue", "-exec", "testmod", "-lenv",
                                           "c=3", "qs_locale=fr", "-env", "b=2"}),
              0);
    test_module.on_execute = nullptr;
    EXPECT_TRUE(log.contains("[qrnshared] started (locale de)")) << "adopted at registration";
    EXPECT_TRUE(log.contains("invalid env: novalue"));
    EXPECT_EQ(seen_at_execute, "a=1d b=2d c=3d qs_locale=fr ");
    EXPECT_EQ(cvar_get("a"), nullptr) << "dynamic variables are freed at shutdown";
    EXPECT_EQ(cvar_get("qs_locale"), nullptr) << "the layer unregistered its variable";
}

}  // namespace
}  // namespace quarn::test
