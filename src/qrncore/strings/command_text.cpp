/*
 * Scans a text once, line by line, and stops at the first fault, a refused byte or an overlong
 * line; a second function words that result as a message.
 */
#include "qrncore/strings/command_text.h"

#include <cinttypes>

namespace quarn {

command_text_fault_t command_text_fault(const char *text, uint64_t size) {
    command_text_fault_t fault;
    uint32_t line = 1;
    uint64_t line_start = 0;
    // i also takes the value size, so a last line without a newline is measured too; text[size]
    // itself is not read.
    for (uint64_t i = 0; i <= size; ++i) {
        const bool end = i == size || text[i] == '\n';
        if (end) {
            uint64_t length = i - line_start;
            // A carriage return ending the line is not counted: "abc\r\n" has length 3. The length
            // test keeps text[i - 1] within this line.
            if (length && text[i - 1] == '\r') --length;
            if (length > COMMAND_LINE_MAX_BYTES) {
                fault.kind = command_text_fault_t::LONG_LINE;
                fault.line = line;
                fault.length = length;
                return fault;
            }
            ++line;
            line_start = i + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // In an overlong line a refused byte is reported first, since length is checked only at
        // the line's end.
        if (!command_text_byte(c)) {
            fault.kind = command_text_fault_t::BYTE;
            fault.line = line;
            fault.byte = c;
            return fault;
        }
    }
    return fault;
}

bool command_text_fault_describe(mstring_t &out, const command_text_fault_t &fault) {
    switch (fault.kind) {
    case command_text_fault_t::BYTE:
        return out.printf("line %u holds the byte 0x%02x, which no text line holds", fault.line, unsigned(fault.byte));
    case command_text_fault_t::LONG_LINE:
        return out.printf("line %u has %" PRIu64 " bytes, more than the %u a line may have", fault.line, fault.length,
                          COMMAND_LINE_MAX_BYTES);
    case command_text_fault_t::NONE:
        break;
    }
    return out.copy("");
}

}  // namespace quarn
