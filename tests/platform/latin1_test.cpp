// Reading the system's UTF-8 text a character at a time.
#include <gtest/gtest.h>

#include "platform/latin1.h"

namespace quarn::platform {
namespace {

TEST(utf8_next, reads_well_formed_characters_and_steps_one_byte_over_anything_else) {
    const struct {
        const char *text;
        uint32_t character;
        long length;  // bytes the read moves by
    } cases[] = {
        {"a", 'a', 1},
        {"\xc3\xab", 0xEB, 2},              // ë
        {"\xc5\x91", 0x151, 2},             // ő, beyond Latin-1
        {"\xe2\x82\xac", 0x20AC, 3},        // €
        {"\xf0\x9f\xa6\x8c", 0x1F98C, 4},   // a deer
        {"\xab", UTF8_INVALID, 1},          // a stray continuation byte
        {"\xc3", UTF8_INVALID, 1},          // cut at the end
        {"\xc3" "a", UTF8_INVALID, 1},      // cut by the next character
        {"\xc1\xab", UTF8_INVALID, 1},      // overlong
        {"\xe0\x80\xaf", UTF8_INVALID, 1},  // overlong
        {"\xed\xa0\x80", UTF8_INVALID, 1},  // a surrogate
        {"\xf4\x90\x80\x80", UTF8_INVALID, 1},  // past Unicode's end
        {"\xff", UTF8_INVALID, 1},
    };
    for (const auto &c : cases) {
        const char *p = c.text;
        EXPECT_EQ(utf8_next(&p), c.character) << c.text;
        EXPECT_EQ(p - c.text, c.length) << c.text;
    }
}

}  // namespace
}  // namespace quarn::platform
