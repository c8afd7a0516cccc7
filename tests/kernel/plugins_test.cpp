/*
 * Checks how plug-ins are loaded, run and unloaded, using entry points compiled into this program
 * that log their calls and can refuse one, real .so files whose presence is asked of the dynamic
 * linker, and a whole kernel_main run in a child process. An entry point is named after the last
 * part of the library's path with _get_dl_ops added, and one found in the program wins over a
 * file. Unloading is deferred: a module's handle is queued during a pass and acted on after it, so
 * tests step the kernel before they look.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/plugins.h"
#include "kernel/process_table.h"
#include "kernel_fixture.h"
#include "outside/qrnshared/qrnshared.h"
#include "program_run.h"
#include "qrncore/system/dl_lib.h"
#include "support/message_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "test_module.h"

// Modules compiled into the test program, each recording the operations called on it.
namespace {

struct recording_ops_t : quarn::dl_ops_t {
    explicit recording_ops_t(const char *refuse_operation = "") : refuse(refuse_operation) {}
    // Logs before it answers, so a refused operation is in the list too: symfail_ops ends with
    // {"symbols"}, its own refusal.
    bool call(const char *op) {
        calls.push_back(op);
        return refuse != op;
    }
    bool dl_symbols(void *, void *) override { return call("symbols"); }
    bool dl_register(void *, void *) override { return call("register"); }
    bool dl_unregister(void *, void *) override { return call("unregister"); }
    bool dl_execute(void *, void *, unsigned, void *) override { return call("execute"); }

    std::string refuse;
    std::vector<std::string> calls;
};

// The entry functions hand out the addresses of these objects, so they live as long as the program
// and their lists pile up until SetUp clears them. The part before _ops must match the name given
// to RECORDING_ENTRY.
recording_ops_t good_ops, symfail_ops("symbols"), regfail_ops("register"), execfail_ops("execute"),
    unregfail_ops("unregister"), progmod_ops;

}  // namespace

// RECORDING_ENTRY(good) defines good_get_dl_ops(), which returns &good_ops. C linkage keeps the
// name unmangled and default visibility lets it be exported; a lookup by dlsym in the program's
// own handle needs both.
#define RECORDING_ENTRY(name) \
    extern "C" __attribute__((visibility("default"))) quarn::dl_ops_t *name##_get_dl_ops() { return &name##_ops; }
RECORDING_ENTRY(good)
RECORDING_ENTRY(symfail)
RECORDING_ENTRY(regfail)
RECORDING_ENTRY(execfail)
RECORDING_ENTRY(unregfail)
RECORDING_ENTRY(progmod)
#undef RECORDING_ENTRY

namespace quarn::test {
namespace {

using calls_t = std::vector<std::string>;
const std::string plugins_dir = test_plugins_dir();

// RTLD_NOLOAD gives a handle only for a library that is already in memory, but that handle counts
// as one more reference. Without the dlclose this check would itself keep the library loaded, and
// the later tests for its unloading would fail.
bool is_loaded(const std::string &path) {
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// A running scheduler with the shared layer bound to this program, so that a
// plug-in's guard process asks for its module's unloading as in the real program.
class plugin_loader : public kernel_fixture_t {
protected:
    void SetUp() override {
        kernel_fixture_t::SetUp();
        for (recording_ops_t *ops : {&good_ops, &symfail_ops, &regfail_ops, &execfail_ops, &unregfail_ops, &progmod_ops})
            ops->calls.clear();
        // Slots left by an earlier test would change dll_count and make a name look already
        // registered.
        dll_table_forget();
        qrnshared_init(dl_lib_t::get_main_handle());
    }
    // The scheduler goes first, while the shared layer is still bound, because guard processes use
    // that layer to ask for unloading.
    void TearDown() override {
        kernel_fixture_t::TearDown();
        qrnshared_shutdown();
        dll_table_forget();
    }

    // Stops the named process and runs passes until it is gone.
    void stop(const char *name) {
        // A failed ASSERT leaves only this helper, not the test that called it. Three passes are
        // needed: after two the process is still there, and the third kills it and then unloads
        // its module.
        vprocess_t *p = process_get(name);
        ASSERT_NE(p, nullptr) << name;
        p->shutdown(false);
        for (int i = 0; i < 3; ++i) kernel_step();
        ASSERT_EQ(process_get(name), nullptr) << name;
    }

    int count(const std::string &text) {
        int n = 0;
        // Adds one for each ordinary message that equals the text as a whole, so a test can tell
        // one occurrence from two.
        for (const auto &t : log.texts(message_t::MESSAGE)) n += t == text;
        return n;
    }

    message_capture_t log;
};

TEST_F(plugin_loader, an_entry_in_the_program_loads_no_file) {
    temp_dir_t dir;
    const std::string file = dir.file("progmod.so");
    // A real library is put under that name so that opening the file would succeed if the loader
    // tried it.
    std::filesystem::copy_file(plugins_dir + "/testplug.so", file);
    dl_lib_t lib(dir.file("progmod").c_str());
    ASSERT_TRUE(lib.register_only());
    EXPECT_EQ(lib.get_module(), dl_lib_t::get_main_handle());
    EXPECT_FALSE(is_loaded(file)) << "the file of that name stays unopened";
    EXPECT_EQ(progmod_ops.calls, (calls_t{"symbols", "register"}));
    // Unregistering a module of the program never closes the program.
    EXPECT_TRUE(lib.unregister());
    EXPECT_EQ(lib.get_module(), nullptr);
    // The entry can still be looked up, so unregistering dropped only the plug-in's own hold on
    // the module.
    EXPECT_NE(dlsym(dl_lib_t::get_main_handle(), "progmod_get_dl_ops"), nullptr);
}

TEST_F(plugin_loader, libraries_that_cannot_serve_are_released_and_logged) {
    const std::string noentry = plugins_dir + "/noentry";
    dl_lib_t lib(noentry.c_str());
    // The file itself opens; it is the missing entry point that makes the load fail, so the
    // library has to be closed again.
    EXPECT_FALSE(lib.register_only());
    EXPECT_TRUE(log.contains("[sys] '" + noentry + ".so' is not a Quarn3D dynamic library - misses entrypoint "
                             "'noentry_get_dl_ops'"));
    EXPECT_FALSE(is_loaded(noentry + ".so")) << "released again";
    EXPECT_EQ(lib.get_module(), nullptr);
    EXPECT_EQ(lib.get_ops(), nullptr);

    dl_lib_t missing("no/such/library");
    EXPECT_FALSE(missing.register_only());
    EXPECT_TRUE(log.contains("[sys] Can't load library 'no/such/library.so': "));
    EXPECT_TRUE(log.contains("[sys] Can not load the library 'no/such/library.so'"));

    // 300 characters are over the limit for a name, and the load fails with its own message.
    dl_lib_t long_name(std::string(300, 'n').c_str());
    EXPECT_FALSE(long_name.register_only());
    EXPECT_TRUE(log.contains("[sys] Library name too long"));
}

// Relative names are taken from the library folder the kernel names (an installed
// game's lib/fernwold), not from the working directory; absolute ones as they are.
TEST_F(plugin_loader, relative_names_come_from_the_library_folder) {
    temp_dir_t dir;
    std::filesystem::create_directory(dir.file("lib"));
    std::filesystem::copy_file(plugins_dir + "/testplug.so", dir.file("lib/testplug.so"));
    // The folder is global to the loader. A destructor resets it even when an ASSERT returns
    // early, and being declared after dir it runs before dir goes.
    struct folder_reset_t {
        ~folder_reset_t() { dl_set_library_folder(nullptr); }
    } reset;
    ASSERT_TRUE(dl_set_library_folder(dir.path().c_str()));
    dl_lib_t *slot = dll_register("lib/testplug");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(is_loaded(dir.file("lib/testplug.so")));
    EXPECT_STREQ(slot->get_file_name(), "lib/testplug.so") << "the plug-in keeps its name";
    stop("testplug");
    EXPECT_FALSE(is_loaded(dir.file("lib/testplug.so")));

    // The folder is still set here, yet an absolute name is opened just as it stands.
    ASSERT_NE(dll_register((plugins_dir + "/testplug").c_str()), nullptr);
    EXPECT_TRUE(is_loaded(plugins_dir + "/testplug.so"));
    stop("testplug");

    // A path too long is refused with false, while null is accepted and clears the folder.
    EXPECT_FALSE(dl_set_library_folder(std::string(5000, 'x').c_str()));
    ASSERT_TRUE(dl_set_library_folder(nullptr));
    dl_lib_t from_working_dir("lib/testplug");
    EXPECT_FALSE(from_working_dir.register_only()) << "the working directory has no lib/testplug.so";
}

TEST_F(plugin_loader, operations_run_in_order_and_a_refusal_undoes_the_load) {
    struct case_t {
        const char *name;
        recording_ops_t *ops;
        bool ok;
        calls_t calls;
    };
    // Only what had succeeded is undone: execfail had registered, so unregister follows its
    // refusal, while regfail never got that far and ends with its own refusal.
    const case_t cases[] = {
        {"good", &good_ops, true, {"symbols", "register", "execute"}},
        {"symfail", &symfail_ops, false, {"symbols"}},  // register is never called
        {"regfail", &regfail_ops, false, {"symbols", "register"}},
        {"execfail", &execfail_ops, false, {"symbols", "register", "execute", "unregister"}},
    };
    for (const auto &c : cases) {
        dl_lib_t lib(c.name);
        EXPECT_EQ(lib.register_and_execute(0, nullptr), c.ok) << c.name;
        EXPECT_EQ(c.ops->calls, c.calls) << c.name;
        // After a refusal the module must be let go, and after a success it must still be held.
        EXPECT_EQ(lib.get_module() != nullptr, c.ok) << c.name;
    }
    dl_lib_t refusing("unregfail");
    ASSERT_TRUE(refusing.register_only());
    EXPECT_FALSE(refusing.unregister());
    EXPECT_NE(refusing.get_ops(), nullptr) << "a refused unregister keeps the plug-in";
}

TEST_F(plugin_loader, a_real_library_loads_binds_and_leaves_after_its_process) {
    const std::string path = plugins_dir + "/testplug";
    dl_lib_t *slot = dll_register(path.c_str());
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(is_loaded(path + ".so"));
    // A module from a file has a handle of its own, unlike the entries compiled into the program.
    EXPECT_NE(slot->get_module(), dl_lib_t::get_main_handle());
    EXPECT_NE(dll_lookup_code(slot, "testplug_get_dl_ops"), nullptr);
    EXPECT_EQ(dll_lookup_data(slot, "nothing_of_that_name"), nullptr);
    EXPECT_TRUE(log.contains("[testplug] symbols"));
    EXPECT_TRUE(log.contains("[testplug] registered"));
    // Its guard process belongs to the scheduler; once it is gone the module is
    // unloaded after the pass.
    stop("testplug");
    EXPECT_TRUE(log.contains("[testplug] process destroyed"));
    EXPECT_EQ(count("[testplug] unregistered"), 1);
    EXPECT_FALSE(is_loaded(path + ".so"));
    // Unloading also frees the slot in the table, not just the library.
    EXPECT_EQ(dll_count(), 0u);
}

TEST_F(plugin_loader, the_table_holds_each_name_once) {
    dl_lib_t *first = dll_register("good");
    ASSERT_NE(first, nullptr);
    // A second request for a name gives back the existing slot and calls none of its operations.
    EXPECT_EQ(dll_register("good"), first);
    EXPECT_EQ(good_ops.calls, (calls_t{"symbols", "register"})) << "loaded once";
    EXPECT_EQ(dll_count(), 1u);
    // Unlike dll_register, this one does not hand back the existing slot: it gives null and logs
    // an error.
    EXPECT_EQ(dll_register_and_execute("good", 0, nullptr), nullptr);
    EXPECT_TRUE(log.contains("[sys] Tried to register and execute library that is already registered - 'good'"));
    EXPECT_EQ(dll_handle(nullptr), dl_lib_t::get_main_handle());
    EXPECT_EQ(dll_handle(first), dl_lib_t::get_main_handle());
    EXPECT_NE(dll_lookup_code(first, "good_get_dl_ops"), nullptr);
    EXPECT_EQ(dll_register("symfail"), nullptr);
    // The failed load of symfail left no slot behind, so only good is counted.
    EXPECT_EQ(dll_count(), 1u);
}

TEST_F(plugin_loader, unloading_waits_for_the_pass_and_happens_once) {
    const std::string path = plugins_dir + "/testplug";
    dl_lib_t *slot = dll_register(path.c_str());
    ASSERT_NE(slot, nullptr);
    // Kept in a variable because the queue takes a module handle, not a slot.
    void *module = slot->get_module();
    vprocess_t *p = process_get("testplug");
    ASSERT_NE(p, nullptr);
    p->shutdown(false);
    // Two passes bring the process to the point where the next one kills it, so the module is
    // still loaded when it is queued by hand.
    kernel_step();
    kernel_step();
    // Queued here and again by the guard process when it is killed in the next pass.
    dll_ready_to_unload(module);
    EXPECT_TRUE(is_loaded(path + ".so")) << "nothing happens inside the pass";
    kernel_step();
    EXPECT_FALSE(is_loaded(path + ".so"));
    EXPECT_EQ(count("[testplug] unregistered"), 1) << "queued twice, unregistered once";

    dll_ready_to_unload(nullptr);
    EXPECT_TRUE(log.texts(message_t::ERROR).empty());
    // Any address that is no module's handle will do here; unlike null, it is logged as an error.
    dll_ready_to_unload(this);
    EXPECT_TRUE(log.contains("[sys] There is no library with supplied handle."));

    dl_lib_t *refusing = dll_register("unregfail");
    ASSERT_NE(refusing, nullptr);
    // The handle is the program's own, and this is the one plug-in registered under it at this
    // point.
    dll_ready_to_unload(refusing->get_module());
    kernel_unload_plugins();
    kernel_unload_plugins();
    EXPECT_EQ(dll_count(), 1u) << "a refusing plug-in stays, and leaves the queue";
    // The second unloading pass found nothing queued, so unregister appears once.
    EXPECT_EQ(unregfail_ops.calls, (calls_t{"symbols", "register", "unregister"}));
}

TEST(plugin_table_death, the_32nd_library_ends_the_program_with_1) {
    std::vector<std::string> names;
    // The table tells libraries apart by their full name, so slot0/good to slot31/good are 32
    // entries. All end in good and so share one entry point in the program, which means no files
    // are needed.
    for (int i = 0; i < 32; ++i) names.push_back("slot" + std::to_string(i) + "/good");
    std::vector<const char *> args{"kernel_tests", "-nocpu", "-load"};
    // Pointers are taken only once names is complete, since a growing vector moves its strings and
    // could leave earlier pointers dangling.
    for (const auto &n : names) args.push_back(n.c_str());
    args.push_back("-exec");
    args.push_back("testmod");
    // Only errors reach standard error, where the death test looks.
    struct errors_out_t : message_handler_t {
        void process_message(const string &text, message_t::type_t type) override {
            if (type == message_t::ERROR) fprintf(stderr, "%s\n", text.c_str());
        }
    };
    // The statement runs in a child process, so the exit ends only that. 31 libraries fit, slot0
    // to slot30, and slot31 is the one refused.
    EXPECT_EXIT(
        {
            errors_out_t out;
            dll_table_forget();
            kernel_main(int(args.size()), const_cast<char **>(args.data()));
        },
        ::testing::ExitedWithCode(1), "Too many libraries in the system - can not add 'slot31/good.so'");
}

}  // namespace
}  // namespace quarn::test
