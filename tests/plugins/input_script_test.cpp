// The input script: what its reader takes and refuses, and how the input device plays
// it frame by frame (keys, buttons, movement and places of the pointer as the device's
// events), on the kernel calls the plug-in binds, replaced here.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "inpdev_fixture.h"
#include "kernel/input/input.h"
#include "plugins/inpdev/input_script.h"
#include "plugins/inpdev/script_input.h"
#include "support/temp_dir.h"

namespace quarn::test {
namespace {

using namespace inpdev;
// The test's scripted input layer has a script of its own by this name.
using script_t = inpdev::input_script_t;

// A few of the kernel's trigger names: keys below 256, mouse triggers above.
int32_t code_of(const char *name) {
    static const struct {
        const char *name;
        int32_t code;
    } names[] = {{"esc", 1}, {"h", 35}, {"lshift", 42}, {"space", 57}, {"pause", 69}, {"numlock", 197},
                 {"uarrow", 200}, {"mouse1", 262}};
    // Names match in any case, which is what lets "Space" in a script find the key.
    for (const auto &n : names)
        if (strcasecmp(n.name, name) == 0) return n.code;
    return -1;
}

// The lookup handed straight to the reader, so the tests of the reader need no kernel. Its second
// argument is a context that it ignores, and those tests pass nullptr for it.
int32_t table_code(const char *name, const void *) { return code_of(name); }

// All calls share one static trigger, so a result is good only until the next call; the code has
// to be read from it before another name is looked up. An unknown or null name gives nullptr.
inp_trigger_t *kernel_trigger(const char *name) {
    static inp_trigger_t trigger;
    const int32_t code = name ? code_of(name) : -1;
    if (code < 0) return nullptr;
    trigger.code = code;
    return &trigger;
}

// Kept at namespace scope because the replaced kernel call is a plain function without access to
// the fixture. Nothing moves this cursor when the device posts movement, so a test sets it by
// hand.
float cursor_x = 0.0f, cursor_y = 0.0f;
void kernel_cursor(float *x, float *y) {
    *x = cursor_x;
    *y = cursor_y;
}
// A fixed size makes the pixel sums easy to follow: the middle of the window is 400, 300.
void kernel_window_size(oswindow_record_t *, int *width, int *height) {
    *width = 800;
    *height = 600;
}

TEST(input_script, lines_give_frames_and_actions_with_comments_blank_lines_and_any_line_end) {
    const char text[] = "# boot and quit\r\n"
                        "\n"
                        "3 key Space down   # any case\r\n"
                        "3\tkey space up\n"
                        "  7 button 3 down\n"
                        "7 move -120 45\n"
                        "9 point 512.5 0\n"
                        "9 point 1024 768";
    script_t script;
    mstring_dyn_t error;
    ASSERT_TRUE(script.read(text, strlen(text), "run.script", table_code, nullptr, error)) << error.c_str();
    ASSERT_EQ(script.count(), 6u);
    // One record serves all the actions: x is the code of a key or the number of a button as
    // written, x and y are the counts of a move, and only a point uses ui_x and ui_y. The down
    // flag stays false for moves and points.
    const struct {
        uint32_t frame, line;
        script_action_t action;
        bool down;
        int32_t x, y;
        float ui_x, ui_y;
    } expected[] = {
        {3, 3, SCRIPT_KEY, true, 57, 0, 0, 0},        {3, 4, SCRIPT_KEY, false, 57, 0, 0, 0},
        {7, 5, SCRIPT_BUTTON, true, 3, 0, 0, 0},      {7, 6, SCRIPT_MOVE, false, -120, 45, 0, 0},
        {9, 7, SCRIPT_POINT, false, 0, 0, 512.5f, 0}, {9, 8, SCRIPT_POINT, false, 0, 0, 1024, 768},
    };
    for (uint32_t i = 0; i < script.count(); ++i) {
        const script_line_t &l = script.get(i);
        EXPECT_EQ(l.frame, expected[i].frame) << i;
        EXPECT_EQ(l.line, expected[i].line) << i;
        EXPECT_EQ(l.action, expected[i].action) << i;
        EXPECT_EQ(l.down, expected[i].down) << i;
        EXPECT_EQ(l.x, expected[i].x) << i;
        EXPECT_EQ(l.y, expected[i].y) << i;
        EXPECT_EQ(l.ui_x, expected[i].ui_x) << i;
        EXPECT_EQ(l.ui_y, expected[i].ui_y) << i;
    }
    // The same object is read again, so a count of 0 also shows that a new read replaces the six
    // lines of the one before.
    EXPECT_TRUE(script.read("", 0, "empty.script", table_code, nullptr, error)) << "an empty script plays nothing";
    EXPECT_EQ(script.count(), 0u);
}

// Included scripts, by path from the folder of the file that names them: the text a
// test holds for each path, or "cannot be opened".
std::map<std::string, std::string> &included() {
    static std::map<std::string, std::string> files;
    return files;
}
// Stands in for opening a file. On failure the text put into why ends up behind the path in the
// reader's message, as in "the script '/abs/none.script' cannot be opened".
bool read_included(const char *path, array_dyn_t<char> &text, mstring_t &why, const void *) {
    const auto found = included().find(path);
    // Writes the reason and answers false in one expression; the "&& false" makes the result false
    // whatever printf() returns.
    if (found == included().end()) return why.printf("cannot be opened") && false;
    if (!text.set_size(uint32_t(found->second.size()))) return false;
    memcpy(text.get_data(), found->second.data(), found->second.size());
    return true;
}

// A script and what it includes are played as one, in frame order: lines of one frame
// in the order they stand, each include's lines where its include stands. Each line
// keeps its file and line; moments keep their text, blanks and "#" inside the quotes.
TEST(input_script, includes_join_their_lines_by_frame_and_expects_keep_their_text) {
    // The keys are the paths after joining: hunt.script named in run/round.script is looked up as
    // run/hunt.script, and more/last.script named there as run/more/last.script. An absolute path
    // is looked up as it stands.
    included() = {{"run/hunt.script", "2 key h down\n4 expect \"menu\"\n5 move 1 0\ninclude more/last.script\n"},
                  {"run/more/last.script", "9 key h up\n"}};
    const char text[] = "1 key space down\n"
                        "include hunt.script\n"
                        "4 key space up  # after the include's frame-4 lines, which stand before it\n"
                        "4 expect \"[game] Round 1 # of 30\"\n"
                        "include \"/abs/none.script\"\n";
    script_t script;
    mstring_dyn_t error;
    // Only the last line is bad, yet nothing of the script is kept: the count is 0 afterwards, not
    // the number of lines read before it.
    EXPECT_FALSE(script.read(text, strlen(text), "run/round.script", table_code, nullptr, error, read_included));
    EXPECT_STREQ(error.c_str(), "run/round.script:5: the script '/abs/none.script' cannot be opened");
    EXPECT_EQ(script.count(), 0u);

    // Cuts the bad last line off. The search runs from the end because "include" also occurs
    // further up, as a directive and inside a comment.
    const std::string whole = std::string(text).substr(0, std::string(text).rfind("include"));
    ASSERT_TRUE(script.read(whole.c_str(), whole.size(), "run/round.script", table_code, nullptr, error, read_included))
        << error.c_str();
    // Lines are put in order of frames across files, so round.script's frame 4 comes before frames
    // 5 and 9 of the included files although it stands below the include. Within frame 4 the
    // included line comes first, because its include stands higher up.
    const struct {
        uint32_t frame;
        const char *file;
        uint32_t line;
        script_action_t action;
        const char *text;
    } expected[] = {
        {1, "run/round.script", 1, SCRIPT_KEY, ""},          {2, "run/hunt.script", 1, SCRIPT_KEY, ""},
        {4, "run/hunt.script", 2, SCRIPT_EXPECT, "menu"},    {4, "run/round.script", 3, SCRIPT_KEY, ""},
        {4, "run/round.script", 4, SCRIPT_EXPECT, "[game] Round 1 # of 30"},
        {5, "run/hunt.script", 3, SCRIPT_MOVE, ""},          {9, "run/more/last.script", 1, SCRIPT_KEY, ""},
    };
    ASSERT_EQ(script.count(), std::size(expected));
    for (uint32_t i = 0; i < script.count(); ++i) {
        const script_line_t &l = script.get(i);
        EXPECT_EQ(l.frame, expected[i].frame) << i;
        EXPECT_STREQ(script.file_name(l.file), expected[i].file) << i;
        EXPECT_EQ(l.line, expected[i].line) << i;
        EXPECT_EQ(l.action, expected[i].action) << i;
        // For an expect, x is no code or distance but the handle that text() takes to give back
        // the quoted words.
        if (l.action == SCRIPT_EXPECT) {
            EXPECT_STREQ(script.text(l.x), expected[i].text) << i;
        }
    }
}

TEST(input_script, a_bad_include_or_expect_says_file_line_and_what_is_wrong) {
    // self.script includes itself, so it is the limit on nesting that ends the reading. The
    // message names the included file where the limit was met, not the script that was read first.
    included() = {{"self.script", "include self.script\n"},
                  {"bad.script", "1 key space down\n1 expect menu\n"},
                  {"back.script", "3 key space down\n"}};
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"include", "s:1: include takes the path of a script"},
        {"include a b", "s:1: include takes the path of a script"},
        {"include \"\"", "s:1: include takes the path of a script"},
        {"include self.script", "self.script:1: includes nest deeper than 8 files"},
        {"include bad.script", "bad.script:2: expect takes a text in double quotes, a part of a line of the log"},
        {"5 key space down\ninclude back.script", ""},  // frames go back only within a file
        {"5 expect", "s:1: expect takes a text in double quotes, a part of a line of the log"},
        {"5 expect \"\"", "s:1: expect takes a text in double quotes, a part of a line of the log"},
        {"5 expect \"menu\" now", "s:1: expect takes a text in double quotes, a part of a line of the log"},
        {"5 expect \"menu", "s:1: a text in quotes is not closed"},
        {"5 expect \"me\"nu\"", "s:1: expect takes a text in double quotes, a part of a line of the log"},
    };
    for (const auto &c : cases) {
        script_t script;
        mstring_dyn_t error;
        // An empty expected error marks the one case that must succeed, so the wanted result is
        // true exactly when that text is empty.
        EXPECT_EQ(script.read(c.text, strlen(c.text), "s", table_code, nullptr, error, read_included), !*c.error)
            << c.text;
        EXPECT_STREQ(error.c_str(), c.error) << c.text;
    }
    script_t script;
    mstring_dyn_t error;
    // Left without the last argument, the reader can't open files, and an include is refused even
    // though its path is good.
    EXPECT_FALSE(script.read("include bad.script", 18, "s", table_code, nullptr, error));
    EXPECT_STREQ(error.c_str(), "s:1: the script 'bad.script' cannot be included here") << "without a reader of files";
}

TEST(input_script, a_bad_line_says_file_line_and_what_is_wrong) {
    // Many cases sit just past a limit: button 0 and 4 around 1 to 3, 100001 after 100000, 1025
    // after 1024. Others are spellings that common number parsers would take, such as "+3", "nan",
    // "1e2" and "0x10". Actions and down or up must be in lower case, unlike the names of keys.
    const struct {
        const char *text;
        const char *error;
        size_t size = 0;  // 0: the text's length
    } cases[] = {
        {"1 key space down\nx key space down", "s:2: 'x' is not a frame number"},
        {"-1 key space down", "s:1: '-1' is not a frame number"},
        {"99999999999 key space down", "s:1: '99999999999' is not a frame number"},
        {"0 key space down", "s:1: frames count from 1"},
        {"5 key space down\n4 key space up", "s:2: frame 4 comes after frame 5"},
        {"5", "s:1: a frame number without an action (key, button, move, point or expect)"},
        {"5 jump", "s:1: 'jump' is no action (key, button, move, point or expect)"},
        {"5 Key space down", "s:1: 'Key' is no action (key, button, move, point or expect)"},
        {"5 key space", "s:1: key takes a key name and down or up"},
        {"5 key space down now", "s:1: key takes a key name and down or up"},
        {"5 key nosuchkey down", "s:1: 'nosuchkey' is no key"},
        {"5 key averyveryverylongname down", "s:1: 'averyveryverylongname' is no key"},
        {"5 key mouse1 down", "s:1: 'mouse1' is no key of the keyboard (buttons are 'button')"},
        {"5 key space pressed", "s:1: 'pressed' is neither down nor up"},
        {"5 button 0 down", "s:1: '0' is no mouse button (1 to 3)"},
        {"5 button 4 up", "s:1: '4' is no mouse button (1 to 3)"},
        {"5 button left up", "s:1: 'left' is no mouse button (1 to 3)"},
        {"5 button 1", "s:1: button takes a button (1 to 3) and down or up"},
        {"5 button 1 UP", "s:1: 'UP' is neither down nor up"},
        {"5 move 1", "s:1: move takes two whole numbers of counts, right and down"},
        {"5 move 1.5 0", "s:1: '1.5' is no movement (a whole number from -100000 to 100000)"},
        {"5 move 0 100001", "s:1: '100001' is no movement (a whole number from -100000 to 100000)"},
        {"5 move +3 0", "s:1: '+3' is no movement (a whole number from -100000 to 100000)"},
        {"5 point 10", "s:1: point takes a place in UI units, x and y"},
        {"5 point 1025 10", "s:1: '1025' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {"5 point 10 -1", "s:1: '-1' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {"5 point nan 10", "s:1: 'nan' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {"5 point 1e2 10", "s:1: '1e2' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {"5 point 0x10 10", "s:1: '0x10' is no place on the screen (x 0 to 1024, y 0 to 768)"},
        {"5 key sp\0ace down", "s:1: 'sp", 18},  // a zero byte inside a name
    };
    for (const auto &c : cases) {
        // The case with a zero byte inside has to bring its own size, since strlen() would stop
        // after "5 key sp" and the reader would never see the rest.
        const size_t size = c.size ? c.size : strlen(c.text);
        script_t script;
        mstring_dyn_t error;
        EXPECT_FALSE(script.read(c.text, size, "s", table_code, nullptr, error)) << c.text;
        // rfind() with position 0 tests for a prefix. The case with the zero byte needs that, as
        // only the start of its message is given.
        EXPECT_EQ(std::string(error.c_str()).rfind(c.error, 0), 0u) << c.text << " said: " << error.c_str();
        EXPECT_EQ(script.count(), 0u) << "a bad script keeps no line";
    }
    // Words are shown cut to 32 characters.
    script_t script;
    mstring_dyn_t error;
    const std::string long_word = "5 " + std::string(40, 'a');
    EXPECT_FALSE(script.read(long_word.c_str(), long_word.size(), "s", table_code, nullptr, error));
    EXPECT_STREQ(error.c_str(),
                 ("s:1: '" + std::string(32, 'a') + "' is no action (key, button, move, point or expect)").c_str());
}

// The device made on the script's input system, with the kernel's trigger names,
// cursor and window size replaced.
class script_input : public inpdev_fixture_t {
protected:
    void SetUp() override {
        inpdev_fixture_t::SetUp();
        // The casts switch off type checking, so each replacement has to keep the signature the
        // plug-in calls it with; a mismatch would compile and fail only at run time.
        plugin.kernel.set_call(plugin::CALL_INP_GET_TRIGGER_NAME, reinterpret_cast<void *>(&kernel_trigger));
        plugin.kernel.set_call(plugin::CALL_INP_CURSOR_INFO, reinterpret_cast<void *>(&kernel_cursor));
        plugin.kernel.set_call(plugin::CALL_OSWINDOW_GET_PROPERTIES, reinterpret_cast<void *>(&kernel_window_size));
        cursor_x = cursor_y = 0.0f;
    }
    // The device goes first because it plays from the script that script_input_stop() ends. The
    // script doesn't belong to the device and would otherwise still be there for the next test.
    void TearDown() override {
        device.reset();
        script_input_stop();
        inpdev_fixture_t::TearDown();
    }
    // The device on a script of that text.
    bool play(const std::string &text) {
        // Each step needs the one before: the script must be started before the device is made,
        // since script_input_system_create() gives no system without one. A false result means
        // that one of these steps failed.
        if (!write_file(dir.file("run.script"), text)) return false;
        if (!script_input_start(dir.file("run.script").c_str(), plugin.kernel)) return false;
        device.reset(new input_device_t(plugin, nullptr, script_input_system_create, settings));
        if (!device->init()) return false;
        // Drops whatever set-up posted, so the first frame a test looks at holds only the script's
        // events.
        posted().clear();
        return true;
    }
    // The events of the next input frame, one word each: "down 35 'H' 1" for a key
    // (code, character, modifiers), "button down 2", "move 7 -3".
    std::string frame() {
        // One call is one read and so one frame of the script; calling it again moves the script
        // on.
        posted().clear();
        device->read_input();
        std::string out;
        for (const inp_event_t &e : posted()) {
            std::string word;
            switch (e.type) {
                case inp_event_t::KEY_DOWN:
                case inp_event_t::KEY_UP:
                    word = std::string(e.type == inp_event_t::KEY_DOWN ? "down " : "up ") + std::to_string(e.data[0]);
                    // The character is left out when it is 0, so a key that types nothing shows
                    // only its code and modifiers.
                    if (e.data[2]) word += std::string(" '") + char(e.data[2]) + "'";
                    word += " " + std::to_string(e.modifiers);
                    break;
                case inp_event_t::BUTTON_DOWN:
                case inp_event_t::BUTTON_UP:
                    word = std::string("button ") + (e.type == inp_event_t::BUTTON_DOWN ? "down " : "up ") +
                           std::to_string(e.data[0]);
                    break;
                case inp_event_t::MOUSE_MOVE:
                    word = "move " + std::to_string(int(e.get_float(0))) + " " + std::to_string(int(e.get_float(1)));
                    break;
                // An event of an unexpected type becomes a word too, so that it breaks the
                // comparison instead of going unnoticed.
                default: word = "type " + std::to_string(e.type);
            }
            out += (out.empty() ? "" : ", ") + word;
        }
        return out;
    }

    temp_dir_t dir;
};

TEST_F(script_input, each_read_of_the_device_plays_the_next_frame_as_its_events) {
    ASSERT_TRUE(play("1 key lshift down\n"
                     "1 key h down\n"
                     "2 key h up\n"
                     "2 key lshift up\n"
                     "2 key pause down\n"
                     "2 key numlock down\n"
                     "2 key uarrow down\n"
                     "4 button 1 down\n"
                     "4 button 3 down\n"
                     "4 button 2 down\n"
                     "5 button 1 up\n"
                     "5 move 5 -3\n"
                     "5 move 2 0\n"));
    // The lines of a frame are played in the order they are written: shift is down before h, so h
    // arrives as 'H' with the modifier 1.
    EXPECT_EQ(frame(), "down 42 1, down 35 'H' 1");
    // The device swaps 69 and 197 when it reads items, so the script has to swap them beforehand
    // for pause and numlock to arrive with the codes they were looked up by.
    EXPECT_EQ(frame(), "up 35 'H' 1, up 42 0, down 69 0, down 197 0, down 200 0");
    EXPECT_EQ(frame(), "") << "frame 3 has no line";
    EXPECT_EQ(frame(), "button down 0, button down 2, button down 1") << "button 3 is the right, the kernel's index 2";
    // Frame 5 still has lines to play. Once that frame is read the script is finished, and further
    // reads give nothing.
    EXPECT_FALSE(script_input_playback()->finished());
    EXPECT_EQ(frame(), "button up 0, move 7 -3") << "movement goes out once a frame, summed";
    EXPECT_TRUE(script_input_playback()->finished());
    EXPECT_EQ(frame(), "");
}

// A place in UI units (y upward) is reached by movement from the kernel's cursor
// (-1..1, y upward) in the window's pixels, counting movement not yet taken.
TEST_F(script_input, a_place_of_the_pointer_becomes_the_movement_that_reaches_it) {
    ASSERT_TRUE(play("1 point 768 192\n"
                     "2 move 10 10\n"
                     "2 point 512 384\n"
                     "3 point 0 768\n"));
    // 768 of 1024 is pixel 600 of 800, which is 200 right of the middle. 192 of 768 from the
    // bottom is pixel 450 of 600 from the top, which is 150 down, so the sign of y turns over.
    EXPECT_EQ(frame(), "move 200 150") << "from the middle of 800 x 600 to three quarters right, a quarter up";
    cursor_x = 0.5f;
    cursor_y = -0.5f;
    // The cursor is now at pixel 600, 450 and the goal is 400, 300. The move has already added 10
    // and 10, so the point adds -210 and -160, and the sum comes to -200 and -150.
    EXPECT_EQ(frame(), "move -200 -150") << "back to the middle: the move of the same frame is counted";
    cursor_x = cursor_y = 0.0f;
    EXPECT_EQ(frame(), "move -400 -300");
}

// The keyboard buffer holds 20 items: the rest of a frame waits for the next read, and
// the frames go on counting reads. The script outlives a shutdown of the device.
TEST_F(script_input, a_crowded_frame_spills_over_and_a_restarted_device_goes_on) {
    std::string text;
    // Twelve presses and twelve releases make 24 items for frame 1: the first read takes 20, the
    // second one the 4 that are left.
    for (int i = 0; i < 12; ++i) text += "1 key space down\n1 key space up\n";
    text += "3 key esc down\n";
    ASSERT_TRUE(play(text));
    device->read_input();
    EXPECT_EQ(posted().size(), 20u);
    EXPECT_EQ(frame(), "down 57 ' ' 0, up 57 ' ' 0, down 57 ' ' 0, up 57 ' ' 0");
    device->shutdown();
    // The same device is started again without starting the script again. The second read above
    // was frame 2, so the next one is frame 3; a script that began afresh would play its spaces
    // here instead.
    ASSERT_TRUE(device->init());
    EXPECT_EQ(frame(), "down 1 0") << "frame 3";
    EXPECT_EQ(script_input_playback()->frame(), 3u);
}

// Counts calls in place of the kernel's call that fails a run, so the test can go on after the
// failure and see that it is reported only once. The test sets it back to 0 itself.
int failed_runs = 0;
void count_failed_run() { ++failed_runs; }

// The moments a script expects are met by logged lines in their order (verbose ones
// do not count); a frame that plays an expect not met by then fails the run, once.
TEST_F(script_input, an_expect_is_met_by_the_log_in_order_or_fails_the_run) {
    plugin.kernel.set_call(plugin::CALL_SYS_FAIL_RUN, reinterpret_cast<void *>(&count_failed_run));
    failed_runs = 0;
    ASSERT_TRUE(play("1 expect \"menu\"\n"
                     "3 expect \"Round 1 initialized\"\n"
                     "3 expect \"buck hit\"\n"
                     "4 expect \"round over\"\n"
                     "5 expect \"high scores\"\n"
                     "5 key space down\n"));
    // Logged before the first read, and it still counts: a moment only has to be met by the time
    // its frame is played.
    message("menu");
    EXPECT_EQ(frame(), "");
    // This line holds the second and the third text, but meets only the second; the third needs
    // the next line.
    message("[game] Round 1 initialized and the buck hit");  // one line meets one moment
    message("[game] the buck hit");
    EXPECT_EQ(frame(), "");
    // Frame 3 has two expects, and both were met before it was played.
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(failed_runs, 0);
    EXPECT_EQ(script_input_playback()->moments_met(), 3u);
    // Neither of the next two lines meets anything: the verbose one doesn't count, and "high
    // scores" comes while the script still waits for "round over". Only the third line moves it
    // on, to four moments met.
    verbose("round over");
    message("high scores");  // before the moment it follows
    message("round over");
    EXPECT_EQ(frame(), "") << "frame 4";
    EXPECT_EQ(failed_runs, 0);
    EXPECT_EQ(frame(), "down 57 ' ' 0") << "the frame plays on";
    EXPECT_EQ(failed_runs, 1);
    EXPECT_TRUE(script_input_playback()->missed_moment());
    EXPECT_TRUE(log.contains("[inpdev] " + dir.file("run.script") +
                             ":5: frame 5 came before the moment \"high scores\": no line of the log holds it since "
                             "the moment before - the run fails"));
    // The line the script was waiting for comes too late. It still meets the fifth moment, but the
    // failure already reported stays, and no second one is added.
    message("high scores");
    EXPECT_EQ(script_input_playback()->moments_met(), 5u);
    EXPECT_EQ(failed_runs, 1);
}

TEST_F(script_input, a_script_that_cannot_be_played_is_logged_and_not_kept) {
    EXPECT_FALSE(script_input_start(dir.file("none.script").c_str(), plugin.kernel));
    EXPECT_TRUE(log.contains("[inpdev] " + dir.file("none.script") + ": the input script cannot be opened"));
    ASSERT_TRUE(write_file(dir.file("bad.script"), "1 key space down\n\n2 key nosuchkey up\n"));
    EXPECT_FALSE(script_input_start(dir.file("bad.script").c_str(), plugin.kernel));
    EXPECT_TRUE(log.contains("[inpdev] " + dir.file("bad.script") + ":3: 'nosuchkey' is no key"));
    EXPECT_EQ(script_input_playback(), nullptr);
    auto_ptr_t<input_system_i> system;
    EXPECT_EQ(script_input_system_create(nullptr, system), ERR_GENERIC) << "no script, no system";
}

}  // namespace
}  // namespace quarn::test
