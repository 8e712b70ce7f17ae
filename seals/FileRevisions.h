#pragma once
// The revisions a file's bytes hold, found in the bytes rather than through
// the links between cross-reference sections: every "startxref" whose
// offset names a cross-reference section (a table, or a cross-reference
// stream) ends a revision, in file order. A reader starts from the last one
// and follows "Prev" back, so an update whose section does not link to the
// one before it, or links past it, shows the reader another document than
// the chain of links would tell; counting the markers in the bytes, the
// check sees every revision the file holds whatever the links say.
//
// A "startxref" inside data (an embedded file, a string) whose offset names
// no section is not a revision's end; one that does counts, and the check
// finds it breaks the history if it ends no real update.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon {

class FileRevisions {
  public:
    struct Marker {
        // Where "startxref" stands, the section it names and where the
        // revision it ends stops: past the number, the "%%EOF" after it
        // when there is one, and one line end.
        int64_t at = 0;
        int64_t section = 0;
        int64_t end = 0;
    };

    // bytes: the file from its header on (offsets count from there).
    static std::vector<Marker> find(std::string_view bytes);
    // Whether offset starts a cross-reference section: "xref", or the header
    // of an object whose dictionary says /Type /XRef.
    static bool isSection(std::string_view bytes, int64_t offset);
    // Whether bytes [from, to) hold nothing but white space and comments.
    static bool onlyBlank(std::string_view bytes, int64_t from, int64_t to, int64_t* stray);
};

}  // namespace quillon
