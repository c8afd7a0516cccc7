#pragma once
// What a command file (the configuration file among them) must be to be run at all:
// lines of text that the command reader takes whole. Read line by line, anything else
// would run pieces of itself as commands: the junk of a binary file may set a
// variable, and a line longer than the reader takes is cut, its rest running as a
// line that nobody wrote. Such a file is refused whole, by the game's "exec" and by
// the launcher alike, and neither writes one.
//
// A text reads when it holds only text bytes (tab, line feed, carriage return, and
// every byte from 0x20 on but 0x7F: bytes from 0x80 on are the letters of a player's
// language) and no line longer than COMMAND_LINE_MAX_BYTES. A line is what lies
// between two line feeds; a carriage return right before its line feed is its line
// end, not part of it.
#include <cstdint>

#include "qrncore/api.h"
#include "qrncore/strings/mstring.h"

namespace quarn {

// The longest line the command reader takes whole.
inline constexpr uint32_t COMMAND_LINE_MAX_BYTES = 1024;

// True for a byte a line of text holds.
constexpr bool command_text_byte(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0x7F);
}

// Why a text does not read, at its first fault.
struct command_text_fault_t {
    enum kind_t : uint8_t {
        NONE = 0,   // it reads
        BYTE,       // a byte no text line holds
        LONG_LINE,  // a line longer than COMMAND_LINE_MAX_BYTES
    };
    kind_t kind = NONE;
    uint32_t line = 0;    // 1-based
    uint8_t byte = 0;     // BYTE: the byte
    uint64_t length = 0;  // LONG_LINE: the line's bytes, its line end not counted

    explicit operator bool() const { return kind != NONE; }
};

// The first fault of a text of size bytes (which may hold NUL bytes), by its place.
QRNCORE_API command_text_fault_t command_text_fault(const char *text, uint64_t size);
// The fault in words ("line 3 holds the byte 0x00, which no text line holds", "line 1
// has 2000 bytes, more than the 1024 a line may have"); "" for none. False when out
// cut it.
QRNCORE_API bool command_text_fault_describe(mstring_t &out, const command_text_fault_t &fault);

}  // namespace quarn
