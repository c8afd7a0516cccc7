/*
 * Checks the C string helpers with small tables and single calls: two hashes, a tokenizer,
 * trimming, bounded copies, formatting and bit scans. The tests share no state, so their order
 * does not matter. The copy tests fill their buffer with 'x' first, so that a byte written too far
 * shows.
 */
#include "qrncore/strings/cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qrncore/strings/bit_scan.h"
#include "qrncore/strings/format.h"

namespace quarn {
namespace {

// The expected values follow h = h * 29 + byte, then the high 16 bits are added to h and the low
// 16 kept. For "ab", 2911 has no high half, so the fold changes nothing.
TEST(cstring, strhash) {
    struct case_t {
        const char *text;
        uint32_t hash;
    };
    const case_t cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 97 * 29 + 98},
        {"\xff", 0xfffe},  // signed byte -1: h = 0xffffffff, + 0xffff wraps
        {"abcdefg", 0xfeee},  // h = 0xeb3213bc: the high half folded in changes the result
    };
    for (const auto &c : cases) EXPECT_EQ(v_strhash(c.text), c.hash) << c.text;
}

// A null pointer hashes like the empty text, and static_assert needs the function to work at
// compile time.
TEST(cstring, fingerprint_takes_bytes_unsigned) {
    static_assert(v_fingerprint("") == 0 && v_fingerprint(nullptr) == 0);
    static_assert(v_fingerprint("ab") == 97u * 31u + 98u);
    EXPECT_EQ(v_fingerprint("\xff"), 255u);
    EXPECT_EQ(v_fingerprint("zzzzzzzzz"), 0x36C4437Au);  // wraps modulo 2^32
}

TEST(cstring, next_token_cuts_in_place) {
    struct case_t {
        const char *text;
        const char *tokens;  // the tokens joined by '|'
    };
    const case_t cases[] = {
        {"", ""},
        {" :\t\r\n", ""},
        {"3: wood", "3|wood"},
        {"::a  b\r\n\tc::", "a|b|c"},
        {"one", "one"},
    };
    for (const auto &c : cases) {
        // Tokens are cut by writing terminators into the text, so each case needs a writable copy.
        char text[32];
        strcpy(text, c.text);
        char *cursor = text;
        std::string joined;
        for (const char *t = v_next_token(&cursor, ":\r\n\t "); t; t = v_next_token(&cursor, ":\r\n\t ")) {
            if (!joined.empty()) joined += '|';
            joined += t;
        }
        EXPECT_EQ(joined, c.tokens) << c.text;
        EXPECT_EQ(*cursor, 0) << c.text;
        EXPECT_EQ(v_next_token(&cursor, " "), nullptr);  // stays at the end
    }
}

TEST(cstring, chop_and_skip_white_space) {
    char text[] = "value \t\r\n";
    v_chop(text);
    EXPECT_STREQ(text, "value");
    char blank[] = " \n";
    v_chop(blank);
    EXPECT_STREQ(blank, "");
    // v_chop leaves a trailing \v, while v_skip_wspace below passes over one: the two take
    // different sets of white space.
    char keep[] = "x\v";
    v_chop(keep);
    EXPECT_STREQ(keep, "x\v");
    EXPECT_STREQ(v_skip_wspace(" \t\v\f\r\nx y"), "x y");
    EXPECT_STREQ(v_skip_wspace(""), "");
}

TEST(cstring, bounded_lengths_and_copies) {
    EXPECT_EQ(v_strnlen_impl("abcdef", 3), 3u);
    EXPECT_EQ(v_strnlen_impl("ab", 10), 2u);

    char buf[16];
    memset(buf, 'x', sizeof buf);
    char *end = v_stpcpy_impl(buf, "abc");
    EXPECT_EQ(end, buf + 3);
    EXPECT_STREQ(buf, "abc");

    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(v_stpncpy_impl(buf, "abc", 10), buf + 3);
    EXPECT_EQ(buf[4], 'x');  // stops after the terminator
    memset(buf, 'x', sizeof buf);
    // Four characters use up the count, so no terminator is written and buf[4] keeps its 'x'.
    EXPECT_EQ(v_stpncpy_impl(buf, "abcdef", 4), buf + 4);
    EXPECT_EQ(memcmp(buf, "abcdx", 5), 0);

    char overlap[16] = "0123456789";
    // The ranges overlap: moving up by two from the front would overwrite characters not yet read.
    EXPECT_EQ(v_move_string_impl(overlap + 2, overlap), overlap + 2);
    EXPECT_STREQ(overlap, "010123456789");
    EXPECT_STREQ(v_move_string_impl(overlap, overlap + 4), "23456789");
}

TEST(cstring, formatting_reports_the_full_length) {
    char buf[8];
    EXPECT_EQ(v_snprintf(buf, sizeof buf, "%s-%d", "abcdef", 42), 9);
    EXPECT_STREQ(buf, "abcdef-");
    EXPECT_EQ(v_snprintf(nullptr, 0, "%u", 12345u), 5);
    EXPECT_EQ(v_scprintf("%08x", 1u), 8);
    char big[32];
    EXPECT_EQ(v_sprintf(big, "%lld|%zu", (long long)-5, sizeof(int)), 4);
    EXPECT_STREQ(big, "-5|4");
}

TEST(cstring, bit_scans) {
    struct case_t {
        uint32_t x, forward, reverse;
    };
    // Zero has no set bit, so both scans give 0xffffffff. 0x00f0f000 has bits 12 to 15 and 20 to
    // 23 set, hence 12 and 23.
    const case_t cases[] = {
        {0, 0xffffffff, 0xffffffff}, {1, 0, 0},        {0x80000000, 31, 31}, {0xffffffff, 0, 31},
        {0x00010000, 16, 16},        {0x00f0f000, 12, 23}, {6, 1, 2},       {0x40000001, 0, 30},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(v_bit_scan_forward_impl(c.x), c.forward) << std::hex << c.x;
        EXPECT_EQ(v_bit_scan_reverse_impl(c.x), c.reverse) << std::hex << c.x;
    }
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(v_bit_scan_forward_impl(1u << i), i);
        EXPECT_EQ(v_bit_scan_reverse_impl(1u << i), i);
    }
}

}  // namespace
}  // namespace quarn
