#pragma once
// An indirect object read from a file's bytes the way the strictest readers
// read it, beside the tolerant parser that opens documents. Our parser, like
// most, makes something of damaged bytes: it finds an object a little away
// from where its cross-reference entry says, takes a stream's data up to the
// next "endstream" when its Length is wrong, and reads a number cut short by
// a stray letter. Other readers repair otherwise or give up, so what such
// bytes show depends on who reads them, and a seal must not vouch for them.
// It also keeps what the object model forgets: the generation written in
// each reference, which readers match against the object's entry.
//
// Only reads. Every byte comes from outside: positions are checked against
// the bytes' length, nesting is bounded, nothing is allocated by a size read
// from the file.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

class StrictObject {
  public:
    // Resolves a stream Length given as a reference: the object's integer
    // value, or -1 when it has none.
    using LengthOf = std::function<int64_t(int num, int gen)>;

    // Object num gen, whose cross-reference entry says it starts at `at`:
    // "num gen obj", one value, a stream's data of exactly Length bytes when
    // it is a stream, and "endobj". White space (and comments) may come
    // before the header and between tokens, nothing else.
    static StrictObject read(std::string_view bytes, int64_t at, int num, int gen,
                             const LengthOf& lengthOf);
    // One value alone, as an object stream holds its members: from `at` up to
    // `limit` (white space may follow it there, nothing else; with whole
    // false anything may, and end() says where the value ends).
    static StrictObject readValue(std::string_view bytes, int64_t at, int64_t limit,
                                  bool whole = true);

    // True when the bytes read cleanly.
    bool ok() const { return problem_.empty(); }
    // Why not, for people ("a number with a stray letter at byte 1234").
    const std::string& problem() const { return problem_; }
    // Where the object's bytes start (its header's first digit) and end
    // (just past "endobj", or past the value read alone).
    int64_t start() const { return start_; }
    int64_t end() const { return end_; }
    bool isStream() const { return stream_; }
    int64_t dataStart() const { return dataStart_; }
    int64_t dataLength() const { return dataLength_; }
    // Every reference written in it, in the order written: number and
    // generation.
    const std::vector<std::pair<int, int>>& references() const { return references_; }
    // For a dictionary (a stream's included): whether the top level has key
    // `key` whose value is the name `name`.
    bool hasName(std::string_view key, std::string_view name) const;

  private:
    friend class StrictReader;
    std::string problem_;
    int64_t start_ = 0;
    int64_t end_ = 0;
    bool stream_ = false;
    int64_t dataStart_ = 0;
    int64_t dataLength_ = 0;
    std::vector<std::pair<int, int>> references_;
    // The top level dictionary's name values by key, for hasName.
    std::vector<std::pair<std::string, std::string>> names_;
};

}  // namespace quillon
