// Reading a document's cross-reference data: classic tables, cross-reference
// streams, hybrid files and chains of updates, and loading the members of
// object streams.
//
// Offsets in the file count from the stream start (the "%PDF-" header); the
// buffer behind the stream is addressed with absolute positions, so
// position = start + offset.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/BlockPool.h"
#include "core/base/CharClass.h"
#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/base/ScratchBuffer.h"
#include "core/base/StringUtil.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Parser.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

// Sections followed through "Prev" and "XRefStm", at most; real files have a
// handful, and every one costs a pass over its bytes.
constexpr size_t kMaxSections = 4096;

// Decoded object streams larger than this are refused (a compression bomb
// would otherwise take all memory).
constexpr int64_t kMaxObjStmBytes = int64_t{256} << 20;

// The buffer object streams are decoded into on each thread (see
// readObjStmIndex).
struct ObjStmScratch;

// Object streams whose offset table and decoded bytes are kept between
// fetches, at most. Reading a document's trees (pages, outline, names) visits
// objects spread over many streams, and a stream dropped from the cache is
// inflated again on the next fetch of one of its members; the byte bound,
// not the count, is what keeps the memory of a large document in check.
constexpr size_t kObjStmCacheEntries = 512;
constexpr int64_t kObjStmCacheBytes = int64_t{16} << 20;

// The widest field of a cross-reference stream entry: eight bytes hold any
// offset a file can have.
constexpr int kMaxFieldWidth = 8;

// Raw tokens are never longer than this; longer runs are cut.
constexpr int64_t kMaxRawToken = 64;

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return s.size() >= n && compareNoCase(s.data(), prefix, n) == 0;
}

// A digit string as a number; false when it is empty, not all digits or too
// long to be a file offset.
bool digitsValue(const std::string& s, int64_t& v) {
    if (!allDigits(s) || s.size() > 15) return false;
    v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return true;
}

// Reads raw tokens off a memory buffer: white space and delimiters are
// skipped, a token runs up to the next white space.
class RawTokens {
  public:
    RawTokens(const unsigned char* buf, int64_t pos, int64_t end)
        : buf_(buf), pos_(pos), end_(end) {}
    std::string next() {
        while (pos_ < end_ && specialChars[buf_[pos_]] != 0) ++pos_;
        std::string tok;
        while (pos_ < end_ && specialChars[buf_[pos_]] != 1) {
            if (static_cast<int64_t>(tok.size()) < kMaxRawToken)
                tok += static_cast<char>(buf_[pos_]);
            ++pos_;
        }
        return tok;
    }

  private:
    const unsigned char* buf_;
    int64_t pos_;
    int64_t end_;
};

bool intAtLeast(Object* o, int min) {
    return o->isInt() && o->getInt() >= min;
}

// ---- Classic tables laid out the usual way -------------------------------------
//
// Nearly every table is "xref", subsection headers and lines of
// "nnnnnnnnnn ggggg n" up to "trailer". Such a table is read straight from
// the bytes; parsing it token by token costs thousands of instructions a
// line. Anything else (a comment, a sign, a real number, a number the lexer
// would not read as an int, a token glued to the next) ends the plain reading
// and the tolerant parser reads the section from its start, so both readings
// agree on every table the plain one accepts.
//
// Some writers put words after a line's "n" or "f" (a note, the object's
// number again). Token by token those words look like the next line and the
// table reads as damaged, so a table that neither reading takes is read once
// more line by line: each line's words after its keyword are passed over up
// to the end of the line. Only then, so every table read before is read as
// it was.

struct PlainTableLine {
    int offset;
    int gen;
    bool inUse;
};

struct PlainTable {
    std::vector<std::pair<int, int>> subsections;  // (first number, count)
    std::vector<PlainTableLine> lines;             // every subsection's, in order
    int64_t trailerAt = 0;                         // where "trailer" begins
};

bool isWhite(unsigned char c) {
    return specialChars[c] == 1;
}

void skipWhite(const unsigned char* buf, int64_t& pos, int64_t end) {
    while (pos < end && isWhite(buf[pos])) ++pos;
}

// Digits the lexer reads as one int: no sign, no point, at most INT_MAX, and
// white space or the end of the bytes after them.
bool plainInt(const unsigned char* buf, int64_t& pos, int64_t end, int& v) {
    skipWhite(buf, pos, end);
    if (pos >= end || buf[pos] < '0' || buf[pos] > '9') return false;
    int64_t x = 0;
    while (pos < end && buf[pos] >= '0' && buf[pos] <= '9') {
        x = x * 10 + (buf[pos] - '0');
        if (x > INT_MAX) return false;
        ++pos;
    }
    if (pos < end && !isWhite(buf[pos])) return false;
    v = static_cast<int>(x);
    return true;
}

// The keyword `word` (any case) at pos, ending where the lexer ends it.
bool keywordAt(const unsigned char* buf, int64_t pos, int64_t end, const char* word) {
    const auto n = static_cast<int64_t>(std::strlen(word));
    if (end - pos < n || compareNoCase(reinterpret_cast<const char*>(buf + pos), word, n) != 0)
        return false;
    return pos + n == end || specialChars[buf[pos + n]] != 0;
}

// White space and comments up to the next token.
void skipWhiteAndComments(const unsigned char* buf, int64_t& pos, int64_t end) {
    for (;;) {
        skipWhite(buf, pos, end);
        if (pos >= end || buf[pos] != '%') return;
        while (pos < end && buf[pos] != '\r' && buf[pos] != '\n') ++pos;
    }
}

// The section from pos (absolute) on, up to "trailer"; false for anything
// not laid out the usual way. By lines (lineEnds), comments are passed over
// and whatever follows a line's keyword on its line is too; the keyword
// itself still has to stand alone.
bool scanPlainTable(const unsigned char* buf, int64_t pos, int64_t end, bool lineEnds,
                    PlainTable* out) {
    auto skip = [&] {
        if (lineEnds)
            skipWhiteAndComments(buf, pos, end);
        else
            skipWhite(buf, pos, end);
    };
    skip();
    if (!keywordAt(buf, pos, end, "xref")) return false;
    pos += 4;
    for (;;) {
        skip();
        if (keywordAt(buf, pos, end, "trailer")) {
            out->trailerAt = pos;
            return true;
        }
        int first = 0, count = 0, endNum = 0;
        if (!plainInt(buf, pos, end, first) || !plainInt(buf, pos, end, count) ||
            !checkedAdd(first, count, &endNum))
            return false;
        out->subsections.emplace_back(first, count);
        // A line takes at least six bytes: a count beyond them reserves
        // nothing it cannot fill.
        out->lines.reserve(out->lines.size() +
                           static_cast<size_t>(std::min<int64_t>(count, (end - pos) / 6)));
        for (int i = 0; i < count; ++i) {
            PlainTableLine l{};
            skip();
            if (!plainInt(buf, pos, end, l.offset) || !plainInt(buf, pos, end, l.gen)) return false;
            skipWhite(buf, pos, end);
            if (end - pos < 2 || (buf[pos] != 'n' && buf[pos] != 'f') ||
                !(isWhite(buf[pos + 1]) || (lineEnds && buf[pos + 1] == '%')))
                return false;
            l.inUse = buf[pos] == 'n';
            ++pos;
            if (lineEnds)
                while (pos < end && buf[pos] != '\r' && buf[pos] != '\n') ++pos;
            out->lines.push_back(l);
        }
    }
}

// An object stream's offset table in the plain form: up to n pairs of
// digits separated by white space, ending at the end of the bytes or at a
// pair whose offset goes back (as the lexer's reading ends there). False for
// anything the lexer reads otherwise.
bool readPlainPairs(const unsigned char* buf, int64_t end, int n,
                    std::vector<std::pair<int, int64_t>>* members) {
    if (!buf) return false;
    int64_t pos = 0;
    for (int i = 0; i < n; ++i) {
        int num = 0, offset = 0;
        const int64_t at = pos;
        if (!plainInt(buf, pos, end, num)) {
            // Only white space up to the end: the lexer's reading ends there
            // as well; anything else is the lexer's to read.
            pos = at;
            skipWhite(buf, pos, end);
            return pos >= end;
        }
        if (!plainInt(buf, pos, end, offset)) {
            skipWhite(buf, pos, end);
            return pos >= end;
        }
        if (!members->empty() && offset < members->back().second) return true;
        members->emplace_back(num, offset);
    }
    return true;
}

}  // namespace

XRef::XRef(BaseStream* baseStream, TPDFViewer* viewer, const GString* password, AuthPrompt prompt)
    : XRef(viewer, baseStream, baseStream ? baseStream->getStart() : 0) {
    authPrompt_ = std::move(prompt);
    readXRef(password);
}

void XRef::readXRef(const GString* password) {
    busy_ = true;
    state_ = 1;
    ok_ = true;
    permFlags_ = 0xFFFFFC;
    modCount_ = 0;
    reportProgress(kTextProgressOpen, 0, 1);
    reportProgress(kTextProgressFindXRef, 0, 1);

    const unsigned char* data = str_ ? str_->getStartPointer() : nullptr;
    const int64_t length = data ? str_->getLength() : 0;
    int64_t first = -1;
    if (data && length > 0) {
        const int64_t at = str_->findKeyword("startxref", -1, true, 0);
        if (at >= 0) {
            RawTokens toks(data - start_, at + 9, start_ + length);
            int64_t value = 0;
            if (digitsValue(toks.next(), value)) {
                first = validateOffset(value, length);
                if (first != value) repaired_ = true;
            }
        }
    }
    startXRefOffset_ = first;

    // The newest section comes first; each one names the one before it.
    int64_t offset = first;
    while (offset >= 0) {
        if (std::find(visitedSections_.begin(), visitedSections_.end(), offset) !=
            visitedSections_.end()) {
            // A chain that comes back to a section read already: everything
            // it holds is known, so reading simply ends here.
            break;
        }
        if (visitedSections_.size() >= kMaxSections) {
            ok_ = false;
            break;
        }
        visitedSections_.push_back(offset);
        sectionOffsets_.insert(sectionOffsets_.begin(), offset);
        int64_t prev = -1;
        if (!readSection(offset, &prev)) {
            ok_ = false;
            break;
        }
        offset = prev;
    }

    if (ok_) {
        std::sort(sectionOffsets_.begin(), sectionOffsets_.end());
        if (!trailerDict_->isNone()) {
            trailerDict_->setOwner(this);
            ObjSlot enc;
            trailerDict_->dictGet("Encrypt", enc.out());
            if (enc->isDict()) {
                reportProgress(kTextProgressDecrypt, 0, 1);
                encrypt_ = enc.get();
                if (XRefEntry* e = trailerDict_->dictGetNF("Encrypt")->getRefEntry())
                    e->kind = xrefKindEncrypt;
                // A filter we do not know, an unsupported method or a
                // refused password: the document cannot be read.
                if (!setUpSecurity(password)) {
                    ok_ = false;
                    errCode_ = kErrorPassword;
                }
            }
        }
    } else {
        errCode_ = kErrorDamaged;
    }
    // Removing the cross-reference stream keys from the trailer counted as
    // edits; reading is not an edit.
    modCount_ = 0;
    state_ = ok_ ? 2 : 3;
    busy_ = false;
}

bool XRef::readOneSection(int64_t offset) {
    int64_t prev = -1;
    if (!str_ || !readSection(offset, &prev)) return false;
    if (!trailerDict_->isNone()) trailerDict_->setOwner(this);
    modCount_ = 0;
    return true;
}

void XRef::takeEntriesOf(const XRef& older) {
    MutexLocker locker(mutex_);
    for (const auto& e : older.entries_) {
        if (e && e->offset >= 0 && (e->type == 1 || e->type == 2))
            setSectionEntryLocked(e->num, e->type, e->offset, e->gen);
    }
    modCount_ = 0;
}

int64_t XRef::validateOffset(int64_t offset, int64_t a) {
    const unsigned char* data = str_ ? str_->getStartPointer() : nullptr;
    if (!data) return -1;
    const int64_t length = str_->getLength();
    const unsigned char* buf = data - start_;  // absolute positions
    const int64_t end = start_ + length;
    if (offset >= 0 && offset < length) {
        RawTokens toks(buf, start_ + offset, end);
        const std::string t1 = toks.next();
        if (compareNoCase(t1.c_str(), "xref") == 0) return offset;
        const std::string t2 = toks.next();
        const std::string t3 = toks.next();
        if (allDigits(t1) && allDigits(t2) && startsWithNoCase(t3, "obj")) return offset;
    }
    // The nearest "xref" keyword that ends at or before the search point.
    a = std::clamp<int64_t>(a, 0, length);
    const int64_t b = str_->findKeyword("xref", std::min(start_ + a, end - 1), true, 0);
    if (b <= start_) return -1;
    int64_t candidate = b;
    // Inside a cross-reference stream's "/Type /XRef" the object starts
    // after the "endobj" before it.
    int64_t from = std::max(start_, b - 10);
    int64_t last = b;
    while (last > from && specialChars[buf[last - 1]] != 0) --last;
    if (last - from >= 5 &&
        compareNoCase(reinterpret_cast<const char*>(buf + last - 4), "type", 4) == 0) {
        const int64_t endobj = str_->findKeyword("endobj", b - 1, true, 0);
        if (endobj < start_) return -1;
        candidate = endobj + 6;
    }
    candidate -= start_;
    const int64_t distance = candidate > a ? candidate - a : a - candidate;
    return distance > 5 ? candidate : -1;
}

bool XRef::readSection(int64_t offset, int64_t* prev) {
    MutexLocker locker(mutex_);
    *prev = -1;
    const unsigned char* data = str_->getStartPointer();
    const int64_t length = str_->getLength();
    if (offset < 0 || offset >= length) return false;
    RawTokens toks(data - start_, start_ + offset, start_ + length);
    const std::string t1 = toks.next();
    if (compareNoCase(t1.c_str(), "xref") == 0) return readTable(offset, prev);
    return readXRefStream(offset, prev);
}

void XRef::takePrev(Object* dict, int64_t sectionOffset, int64_t* prev) {
    Object* p = dict->dictGetNF("Prev");
    if (!p->isNum()) return;
    const double v = p->getNum();
    const int64_t value = (v >= 0 && v < 1e15) ? static_cast<int64_t>(v) : -1;
    *prev = validateOffset(value, sectionOffset);
    ok_ = *prev >= 0;
    if (*prev != value) repaired_ = true;
}

bool XRef::readTable(int64_t offset, int64_t* prev) {
    // Objects this table lists as free; a hybrid file's stream may place
    // them in object streams.
    std::vector<int> freedHere;
    // Every reading hands its subsections and lines over in the order of the
    // file; each reading has checked that a subsection's end fits an int.
    auto startSubsection = [&](int firstNum, int count) {
        if (firstNum + count > 1) getEntry(firstNum + count - 1);
    };
    auto takeLine = [&](int num, int type, int entryOffset, int gen) {
        // Numbers beyond what the format allows are not kept.
        const XRefEntry* before = findEntry(num);
        const bool fresh = !before || before->offset == -1;
        if (setSectionEntryLocked(num, type, entryOffset, gen) && fresh && type == 0)
            freedHere.push_back(num);
    };

    const unsigned char* data = str_->getStartPointer();
    const unsigned char* buf = data ? data - start_ : nullptr;
    const int64_t end = start_ + str_->getLength();
    PlainTable table;
    const bool isPlain = buf && scanPlainTable(buf, start_ + offset, end, false, &table);
    // The parser's reading is taken only when it reaches "trailer", so that
    // the line-by-line reading after it starts from a clean table.
    auto parseTable = [&](Parser& parser) {
        ObjSlot tok;
        parser.getObj(tok.out());  // "xref"
        for (;;) {
            parser.getObj(tok.out());
            if (tok->isCmd() && compareNoCase(tok->getCmd(), "trailer") == 0) return true;
            if (!tok->isInt()) return false;
            const int firstNum = tok->getInt();
            parser.getObj(tok.out());
            if (!tok->isInt()) return false;
            const int count = tok->getInt();
            int endNum = 0;
            if (firstNum < 0 || count < 0 || !checkedAdd(firstNum, count, &endNum)) return false;
            table.subsections.emplace_back(firstNum, count);
            for (int i = 0; i < count; ++i) {
                PlainTableLine l{};
                parser.getObj(tok.out());
                if (!tok->isInt()) return false;
                l.offset = tok->getInt();
                parser.getObj(tok.out());
                if (!tok->isInt()) return false;
                l.gen = tok->getInt();
                parser.getObj(tok.out());
                if (tok->isCmdNamed("n"))
                    l.inUse = true;
                else if (!tok->isCmdNamed("f"))
                    return false;
                table.lines.push_back(l);
            }
        }
    };
    // The trailer is parsed either way: from "trailer" on for a table read
    // from the bytes, else after the last line the parser took.
    auto windowAt = [&](int64_t pos) -> std::unique_ptr<Parser> {
        BaseStream* window = str_->makeSubStream(pos, false, 0, nullptr);
        if (!window) return nullptr;
        return std::make_unique<Parser>(this, new Lexer(this, static_cast<Stream*>(window)), false,
                                        false);
    };
    // A plain reading that failed may have taken some lines already.
    if (!isPlain) table = PlainTable();
    std::unique_ptr<Parser> parser = windowAt(isPlain ? table.trailerAt : start_ + offset);
    if (!parser) return false;
    ObjSlot tok;
    if (isPlain) {
        parser->getObj(tok.out());  // "trailer"
    } else if (!parseTable(*parser)) {
        table = PlainTable();
        if (!buf || !scanPlainTable(buf, start_ + offset, end, true, &table)) return false;
        parser = windowAt(table.trailerAt);
        if (!parser) return false;
        parser->getObj(tok.out());  // "trailer"
    }
    size_t next = 0;
    for (const auto& [firstNum, count] : table.subsections) {
        startSubsection(firstNum, count);
        for (int i = 0; i < count; ++i, ++next) {
            const PlainTableLine& l = table.lines[next];
            takeLine(firstNum + i, l.inUse ? 1 : 0, l.offset, l.gen);
        }
    }
    ObjSlot dict;
    parser->getObj(dict.out());
    if (!dict->isDict()) return false;
    if (trailerDict_->isNone()) setTrailerDict(dict.get());
    // A hybrid file lists the objects of its object streams in a stream
    // that belongs to this section.
    Object* xrefStm = dict->dictGetNF("XRefStm");
    if (xrefStm->isInt()) {
        const int64_t at = xrefStm->getInt();
        if (std::find(visitedSections_.begin(), visitedSections_.end(), at) ==
            visitedSections_.end()) {
            if (visitedSections_.size() >= kMaxSections) return false;
            visitedSections_.push_back(at);
            // Older readers see the members of object streams as free
            // lines of the table; the stream of the same update says where
            // they are. What it does not list stays free.
            std::vector<std::pair<XRefEntry*, XRefEntry>> saved;
            for (int num : freedHere) {
                XRefEntry* e = findEntry(num);
                saved.emplace_back(e, *e);
                e->offset = -1;
            }
            int64_t ignored = -1;
            const bool streamOk = ok_;
            const bool read = readXRefStream(at, &ignored);
            ok_ = streamOk;
            for (auto& [e, old] : saved) {
                if (e->offset == -1) {
                    e->type = old.type;
                    e->offset = old.offset;
                    e->gen = old.gen;
                }
            }
            if (!read) return false;
        }
    }
    takePrev(dict.get(), offset, prev);
    return true;
}

bool XRef::readXRefStream(int64_t offset, int64_t* prev) {
    if (offset < 0 || offset >= str_->getLength()) return false;
    BaseStream* window = str_->makeSubStream(start_ + offset, false, 0, nullptr);
    if (!window) return false;
    Parser parser(this, new Lexer(this, static_cast<Stream*>(window)), true, false);
    ObjSlot num, gen, cmd, obj;
    parser.getObj(num.out());
    parser.getObj(gen.out());
    parser.getObj(cmd.out());
    if (!num->isInt() || !gen->isInt() || !cmd->isCmd() ||
        compareNoCase(cmd->getCmd(), "obj", 3) != 0)
        return false;
    parser.getObj(obj.out(), num->getInt(), gen->getInt());
    if (!obj->isStream()) return false;
    Object* dict = obj->streamGetDict();

    ObjSlot size, w, index;
    dict->dictGet("Size", size.out());
    if (!intAtLeast(size.get(), 0)) return false;
    if (size->getInt() > 1) getEntry(size->getInt() - 1);
    dict->dictGet("W", w.out());
    if (!w->isArray() || w->arrayLength() < 3) return false;
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        Object* wi = w->arrayGetNF(i);
        if (!wi->isInt() || wi->getInt() < 0 || wi->getInt() > kMaxFieldWidth) return false;
        widths[i] = wi->getInt();
    }
    // An entry of no bytes carries nothing and would let a count loop
    // without reading.
    if (widths[0] + widths[1] + widths[2] == 0) return false;
    std::vector<std::pair<int, int>> pairs;
    dict->dictGet("Index", index.out());
    if (index->isArray()) {
        for (int i = 0; i + 1 < index->arrayLength(); i += 2) {
            Object* f = index->arrayGetNF(i);
            Object* c = index->arrayGetNF(i + 1);
            if (!intAtLeast(f, 0) || !intAtLeast(c, 0)) return false;
            pairs.emplace_back(f->getInt(), c->getInt());
        }
    } else {
        pairs.emplace_back(0, size->getInt());
    }

    obj->streamReset();
    // The decoded data is taken a block at a time: a byte at a time through
    // the decoders costs a hundred instructions or more.
    Stream* data = obj->getStream();
    unsigned char block[4096];
    int have = 0, at = 0;
    auto nextByte = [&]() -> int {
        if (at == have) {
            at = have = 0;
            if (data) data->readBlock(reinterpret_cast<char*>(block), sizeof block, &have);
            if (have <= 0) {
                have = 0;
                return -1;
            }
        }
        return block[at++];
    };
    // A field of up to eight bytes, big-endian; false at the end of the data.
    auto field = [&](int width, uint64_t& v) {
        v = 0;
        for (int k = 0; k < width; ++k) {
            const int c = nextByte();
            if (c < 0) return false;
            v = (v << 8) | static_cast<uint64_t>(c);
        }
        return true;
    };
    // Every entry read costs bytes of the stream; entries past the highest
    // number the format allows are read but not kept, and neither is one
    // whose values do not fit what an entry holds (wide fields are allowed
    // for the values that fit them, not for the ones that cannot be true).
    const int64_t limit = maxObjectNumber();
    // An entry whose bytes all lie in the block is taken from there at once.
    const int entryBytes = widths[0] + widths[1] + widths[2];
    auto fieldAt = [&](int from, int width) {
        uint64_t v = 0;
        for (int k = 0; k < width; ++k) v = (v << 8) | block[from + k];
        return v;
    };
    for (const auto& [firstNum, count] : pairs) {
        for (int64_t i = 0; i < count; ++i) {
            uint64_t type = 1, f1 = 0, f2 = 0;
            if (have - at >= entryBytes) {
                if (widths[0] > 0) type = fieldAt(at, widths[0]);
                f1 = fieldAt(at + widths[0], widths[1]);
                f2 = fieldAt(at + widths[0] + widths[1], widths[2]);
                at += entryBytes;
            } else {
                if (widths[0] > 0 && !field(widths[0], type)) return false;
                if (!field(widths[1], f1) || !field(widths[2], f2)) return false;
            }
            const int64_t n = firstNum + i;
            if (n > limit) break;
            int64_t offset = 0;
            int genOrIndex = 0;
            if (type <= 2 && checkedCast(f1, &offset) && checkedCast(f2, &genOrIndex))
                setSectionEntryLocked(static_cast<int>(n), static_cast<int>(type), offset,
                                      genOrIndex);
        }
    }
    hadXRefStream_ = true;
    // The slots may hold the values removed below.
    size.out();
    w.out();
    index.out();
    if (trailerDict_->isNone()) {
        for (const char* key : {"W", "Index", "Length", "Filter", "DecodeParms"})
            dict->dictRemove(key);
        setTrailerDict(dict);
    }
    takePrev(dict, offset, prev);
    return true;
}

// ---- Object streams ----------------------------------------------------------

void XRef::loadFromObjStm(XRefEntry* e) {
    int stmNum = 0;
    if (e->offset < 1 || !checkedCast(e->offset, &stmNum)) return;
    // The object stream may itself live in another object stream (some
    // writers nest them): fetching it loads that one first. A chain that
    // comes back to a stream being loaded reads as null (see fetch).
    XRefEntry* se = findEntry(stmNum);
    if (!se || (se->type != 1 && se->type != 2)) return;
    Object* stm = fetch(stmNum);
    if (!stm->isStream()) return;

    // The index is taken out of the cache while it is used: parsing a member
    // may fetch (and cache) other object streams. The search starts at the
    // most recently used end, where nearly every hit is.
    std::unique_ptr<ObjStmIndex> index;
    auto cached = std::find_if(objStmCache_.rbegin(), objStmCache_.rend(), [&](const auto& x) {
        return x->num == stmNum && x->stream.get() == stm;
    });
    bool decodedBefore = false;
    if (cached != objStmCache_.rend()) {
        index = std::move(*cached);
        objStmCacheBytes_ -= index->size;
        objStmCache_.erase(std::next(cached).base());
    } else {
        index = readObjStmIndex(stmNum, stm);
        if (!index) return;
        decodedBefore = !objStmDecoded_.insert(stmNum).second;
    }

    if (decodedBefore) {
        // A stream decoded a second time (its members fetched in an order the
        // cache could not follow) has every still unloaded member loaded now,
        // so no stream is decoded more than twice.
        for (size_t i = 0; i < index->members.size(); ++i) loadObjStmMember(*index, i, nullptr);
    } else if (e->gen >= 0) {
        loadObjStmMember(*index, static_cast<size_t>(e->gen), e);
    }

    // A stream all of whose members are loaded has nothing more to give:
    // it goes now, and its memory serves the next stream decoded, instead of
    // staying until the cache is full (reading the pages of a large document
    // in order loads whole streams one after another).
    if (index->loaded == index->members.size()) return;
    if (index->size > kObjStmCacheBytes) return;
    objStmCacheBytes_ += index->size;
    objStmCache_.push_back(std::move(index));
    while (objStmCache_.size() > kObjStmCacheEntries ||
           (objStmCache_.size() > 1 && objStmCacheBytes_ > kObjStmCacheBytes)) {
        objStmCacheBytes_ -= objStmCache_.front()->size;
        objStmCache_.erase(objStmCache_.begin());
    }
}

XRef::ObjStmIndex::ObjStmIndex() = default;
XRef::ObjStmIndex::~ObjStmIndex() = default;

std::unique_ptr<XRef::ObjStmIndex> XRef::readObjStmIndex(int stmNum, Object* stm) {
    Object* dict = stm->streamGetDict();
    Object* nObj = dict->dictGetNF("N");
    Object* firstObj = dict->dictGetNF("First");
    if (!intAtLeast(nObj, 1) || !intAtLeast(firstObj, 0)) return nullptr;
    const int n = nObj->getInt();
    const int64_t first = firstObj->getInt();

    // The whole decoded stream, within a bound, read into the buffer the
    // members are parsed from (and a nested object stream reads its data
    // from, for as long as the table keeps it).
    Stream* s = stm->getStream();
    if (!s) return nullptr;
    // The bytes are decoded through a copy of the stream, dropped once read:
    // the object stream stays in the table and in the cache without the
    // decoders' state (tens of kilobytes each, a window of Flate's among it).
    Retained<Stream> copy(s->copy(this));
    Stream* reader = copy ? copy.get() : s;
    // Decoded into a buffer the thread keeps for the next stream, then
    // copied once at its final size: grown stream by stream, each buffer
    // moved again and again into memory never touched before, and on a
    // virtual machine every fresh page costs a fault. Decoded at once where
    // the stream can, else block by block.
    ScratchLease<ObjStmScratch> lease;
    ScratchBuffer& scratch = *lease;
    int64_t size = reader->decodeAll(
        [&scratch](size_t bytes, size_t* capacity) -> unsigned char* {
            if (scratch.capacity < bytes && !scratch.grow(bytes)) return nullptr;
            *capacity = scratch.capacity;
            return scratch.bytes;
        },
        kMaxObjStmBytes);
    if (size < 0) {
        reader->reset();
        size = scratch.fill(
            [reader](char* into, int count) {
                int got = 0;
                reader->readBlock(into, count, &got);
                return got;
            },
            kMaxObjStmBytes);
        if (size < 0) return nullptr;
        reader->close();
    }
    copy.reset();
    if (first > size) return nullptr;
    // One byte more, so that an empty stream still gets a buffer. The
    // buffer comes from the large pages the pools use (see allocateBuffer).
    const size_t bufferBytes = static_cast<size_t>(size) + 1;
    auto* bytes = static_cast<unsigned char*>(allocateBuffer(bufferBytes));
    if (!bytes) return nullptr;
    if (size > 0) std::memcpy(bytes, scratch.bytes, static_cast<size_t>(size));

    auto index = std::make_unique<ObjStmIndex>();
    index->num = stmNum;
    index->stream = Retained<Object>(stm);
    index->data = Retained<BaseStream>(MemStream::owningBuffer(bytes, bufferBytes, size));
    index->first = first;
    index->size = size;

    // The (number, offset) pairs; they can be no more than the bytes before
    // "First" allow. Plain digits separated by white space are read
    // directly; anything else is left to the lexer.
    const unsigned char* head = index->data->getStartPointer();
    if (!readPlainPairs(head, first, n, &index->members)) {
        index->members.clear();
        BaseStream* window = index->data->makeSubStream(0, true, first, nullptr);
        if (!window) return nullptr;
        Lexer lexer(this, static_cast<Stream*>(window));
        ObjSlot a, b;
        for (int i = 0; i < n; ++i) {
            lexer.getObj(a.out());
            lexer.getObj(b.out());
            if (!intAtLeast(a.get(), 0) || !intAtLeast(b.get(), 0)) break;
            if (!index->members.empty() && b->getInt() < index->members.back().second) break;
            index->members.emplace_back(a->getInt(), b->getInt());
        }
    }
    index->members.shrink_to_fit();
    return index;
}

void XRef::loadObjStmMember(ObjStmIndex& index, size_t i, XRefEntry* asked) {
    if (i >= index.members.size()) return;
    const int64_t begin = index.first + index.members[i].second;
    if (begin > index.size) return;
    const int64_t end = i + 1 < index.members.size()
                            ? std::min(index.size, index.first + index.members[i + 1].second)
                            : index.size;
    XRefEntry* t = findEntry(index.members[i].first);
    if (!t || (asked && t != asked) || t->type != 2 || t->offset != index.num ||
        t->gen != static_cast<int>(i) || t->obj)
        return;
    // One parser reads the members of a stream, its window moved from one
    // member to the next: a window, a lexer and a parser made for each cost
    // about 1,000 instructions a member, 6 % of opening a document whose
    // pages live in object streams. The data is always a MemStream.
    auto* data = static_cast<MemStream*>(index.data.get());
    if (index.parser) {
        data->placeWindow(index.window, begin, true, end - begin);
        index.parser->restart();
    } else {
        auto* window =
            static_cast<MemStream*>(data->makeSubStream(begin, true, end - begin, nullptr));
        // The data is plain already: nothing in it is decrypted again.
        index.parser = std::make_unique<Parser>(this, new Lexer(this, window), true, false);
        index.window = window;
    }
    Object* obj = index.parser->getObj(nullptr, t->num, 0);
    // Of the streams only a nested object stream is taken; any other
    // stream cannot live inside an object stream.
    const bool nested =
        obj->isStream() && obj->streamGetDict()->dictGetNF("Type")->isNameNamed("ObjStm");
    if (obj->isEOF() || obj->isError() || obj->isNone() || (obj->isStream() && !nested)) {
        Object::dispose(&obj);
        return;
    }
    // A nested object stream reads its bytes from this buffer for as long
    // as the table lives.
    if (nested && std::none_of(objStmData_.begin(), objStmData_.end(),
                               [&](const auto& d) { return d.get() == index.data.get(); }))
        objStmData_.push_back(index.data);
    if (Object::isStatic(obj)) {
        t->obj = obj;
    } else {
        obj->incRef();
        obj->setObjNum(t->num, this);
        t->obj = obj;
    }
    ++index.loaded;
    // The entry asked for is classified by fetch.
    if (t != asked) classify(t);
}

}  // namespace quillon
