// Whether a text reads as a command file: its bytes and the length of its lines.
#include <gtest/gtest.h>

#include <string>

#include "qrncore/strings/command_text.h"
#include "qrncore/strings/string_dyn.h"

namespace quarn {
namespace {

using namespace std::string_literals;

std::string said(const std::string &text) {
    mstring_dyn_t out;
    EXPECT_TRUE(command_text_fault_describe(out, command_text_fault(text.data(), text.size())));
    return out.c_str();
}

TEST(command_text, a_text_reads_unless_a_byte_or_a_line_is_past_what_the_reader_takes) {
    const std::string longest(COMMAND_LINE_MAX_BYTES, 'x');
    const struct {
        std::string text;
        const char *fault;  // "" when it reads
    } cases[] = {
        {"", ""},
        {"# quarn3d variable config data\r\n\r\nuset g_player_name \"Hunter\"\r\n", ""},
        {"uset a \"tab\there\"\nno line end at the end", ""},
        {"uset g_player_name \"J\xC3\xBCrgen\"\n", ""},  // a letter of the player's language
        {"\r\r\n\r", ""},                                  // carriage returns anywhere
        {longest + "\r\n" + longest + "\n" + longest, ""},  // line ends are not counted
        {"uset a 1\n\0uset b 2\n"s, "line 2 holds the byte 0x00, which no text line holds"},
        {"a\nb\nc\x1b[0m\n", "line 3 holds the byte 0x1b, which no text line holds"},
        {"del\x7f", "line 1 holds the byte 0x7f, which no text line holds"},
        {"\x0c", "line 1 holds the byte 0x0c, which no text line holds"},
        {"ok\n" + longest + "x\r\n", "line 2 has 1025 bytes, more than the 1024 a line may have"},
        {longest + "\r\r\n", "line 1 has 1025 bytes, more than the 1024 a line may have"},
        {"uset g_player_name \"" + std::string(1 << 20, 'A'), "line 1 has 1048596 bytes, more than the 1024 a line may have"},
        // The first fault by its place: a byte inside a long line comes before its end.
        {std::string(2000, 'y') + '\x01', "line 1 holds the byte 0x01, which no text line holds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(said(c.text), c.fault);
        EXPECT_EQ(bool(command_text_fault(c.text.data(), c.text.size())), *c.fault != 0);
    }
}

}  // namespace
}  // namespace quarn
