#pragma once
// The character classes shared by the PDF lexer and the PostScript tokenizer
// of CMap files.

namespace quillon {

// PDF character classes by unsigned byte: 1 white space (NUL, TAB, LF, FF,
// CR, space), 2 delimiter ( ) < > [ ] { } / %, 0 everything else.
extern const unsigned char specialChars[256];

}  // namespace quillon
