#pragma once
// The character classes shared by the PDF lexer and the PostScript tokenizer
// of CMap files.

namespace quillon {

// PDF character classes by unsigned byte: 1 white space (NUL, TAB, LF, FF,
// CR, space), 2 delimiter ( ) < > [ ] { } / %, 0 everything else.
constexpr unsigned char charClassOf(unsigned c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x20:
            return 1;
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return 2;
        default:
            return 0;
    }
}

// charClassOf of every byte.
extern const unsigned char specialChars[256];

}  // namespace quillon
