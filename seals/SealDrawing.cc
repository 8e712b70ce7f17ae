#include "seals/SealDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "platform/sealkit/Sha256Digest.h"
#include "seals/RevisionBytes.h"
#include "seals/StrictObject.h"
#include "seals/record/SealInfo.h"

namespace quillon {

namespace {

// References nested deeper than this are not followed: what lies below
// digests as "deep", so it can only make two states differ, never hide it.
constexpr int kMaxDepth = 200;
// A page tree deeper than this, or with more nodes, is not walked further.
constexpr int kMaxTreeDepth = 64;
constexpr size_t kMaxTreeNodes = 4'000'000;
// A seal's picture form draws a few dozen bytes; a longer one is read as it is.
constexpr size_t kMaxPictureFormBytes = 4096;
// One stream inflates to at most this much for its digest; a stream that
// would inflate to more is digested as stored.
constexpr size_t kMaxInflatedBytes = size_t{256} * 1024 * 1024;
// An object stream decoded to find its members' references holds at most this much.
constexpr size_t kMaxObjStmBytes = size_t{64} * 1024 * 1024;
// A seal's record read for its number is at most this long.
constexpr size_t kMaxRecordBytes = SealInfo::kMaxBaseInfo;

constexpr const char* kVersion = "QuillonDrawing/1";
// The drawing that binds where the protected pages stand, and the stored
// text that keeps those places.
constexpr const char* kPlacedVersion = "QuillonDrawing/2";

bool equalNoCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool keyIs(const char* key, const char* name) {
    return key && std::strcmp(key, name) == 0;
}

bool inList(const char* key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (keyIs(key, k)) return true;
    return false;
}

// A digest kept in place as its 32 bytes: the walk takes one for every
// value and object it meets and keeps most of them, and their text, the 64
// hexadecimal digits that go into the digests above them, would ask the
// heap for each and take twice the memory. Empty when the digest failed.
class DigestBytes {
  public:
    DigestBytes() = default;
    explicit DigestBytes(Sha256Digest& sha) : ok_(sha.finishBytes(bytes_)) {}
    bool empty() const { return !ok_; }
    // The digits, into out (64 bytes); none when empty.
    size_t text(char* out) const {
        if (!ok_) return 0;
        static constexpr char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < sizeof bytes_; ++i) {
            out[2 * i] = kDigits[bytes_[i] >> 4];
            out[2 * i + 1] = kDigits[bytes_[i] & 0xF];
        }
        return 2 * sizeof bytes_;
    }
    std::string str() const {
        char digits[64];
        return std::string(digits, text(digits));
    }
    friend bool operator==(const DigestBytes& a, const DigestBytes& b) {
        return a.ok_ == b.ok_ && std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0;
    }

  private:
    unsigned char bytes_[32] = {};
    bool ok_ = false;
};

// SHA-256 over typed, length-prefixed pieces, so that no two different
// values feed it the same bytes.
class Digest {
  public:
    void add(std::string_view bytes) { sha_.update(bytes); }
    void add(const DigestBytes& digest) {
        char digits[64];
        sha_.update(std::string_view(digits, digest.text(digits)));
    }
    void addNumber(double value) {
        char text[kNumberText];
        add(std::string_view(text, numberText(value, text)));
    }
    // The bytes addNumber feeds for value, written into out (kNumberText
    // bytes), for digests gathered as text before they are hashed.
    static constexpr size_t kNumberText = 64;
    static size_t numberText(double value, char* out) {
        // Whole numbers written as reals (612.0) draw as the integers do, and
        // a number kept in memory as the file keeps it (to ten decimals, see
        // the serialiser): to a hundred-thousandth of a unit, as no page
        // shows a difference below.
        const double v = std::isfinite(value) && std::fabs(value) < 1e15 ? value : 0.0;
        char* const end = out + kNumberText;
        out[0] = 'n';
        std::to_chars_result r;
        if (v >= 0 && !std::signbit(v) && v == std::floor(v)) {
            // A count or a whole coordinate, the usual case: the same text
            // as the fixed form gives it, without formatting a real.
            r = std::to_chars(out + 1, end, static_cast<uint64_t>(v));
            std::memcpy(r.ptr, ".00000", 6);
            r.ptr += 6;
        } else {
            r = std::to_chars(out + 1, end, v, std::chars_format::fixed, 5);
        }
        *r.ptr = ';';
        return static_cast<size_t>(r.ptr + 1 - out);
    }
    void addSized(std::string_view bytes) {
        addNumber(static_cast<double>(bytes.size()));
        add(bytes);
    }
    std::string finish() { return sha_.finishHex(); }
    DigestBytes finishBytes() { return DigestBytes(sha_); }

  private:
    Sha256Digest sha_;
};

// The entries of a dictionary taken into its digest, in key order. Most
// dictionaries have a handful: those are kept on the stack.
class EntryList {
  public:
    using Entry = std::pair<const char*, Object*>;
    explicit EntryList(Object* dict) {
        const int length = dict->isDict() ? dict->dictLength() : 0;
        if (length > kInline) {
            more_.resize(static_cast<size_t>(length));
            at_ = more_.data();
        }
    }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    void add(const char* key, Object* value) { at_[size_++] = {key, value}; }
    void sort() {
        std::sort(at_, at_ + size_,
                  [](const Entry& a, const Entry& b) { return std::strcmp(a.first, b.first) < 0; });
    }
    const Entry* begin() const { return at_; }
    const Entry* end() const { return at_ + size_; }

  private:
    static constexpr int kInline = 16;
    Entry inline_[kInline];
    std::vector<Entry> more_;
    Entry* at_ = inline_;
    size_t size_ = 0;
};

DigestBytes digestOf(std::string_view tag) {
    Digest d;
    d.add(tag);
    return d.finishBytes();
}

// The digests every document takes over and over (each null, each link to
// another page, each page without a rotation), taken once.
const DigestBytes& nullDigest() {
    static const DigestBytes digest = digestOf("null");
    return digest;
}
const DigestBytes& pageDigest() {
    static const DigestBytes digest = digestOf("page");
    return digest;
}
const DigestBytes& treeDigest() {
    static const DigestBytes digest = digestOf("tree");
    return digest;
}

bool isImageCodec(const char* name) {
    return inList(name, {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"});
}

bool isFlate(const char* name) {
    return inList(name, {"FlateDecode", "Fl"});
}

}  // namespace

DrawnRole DrawnRoleOf(Object* dict) {
    if (!dict) return DrawnRole::kPlain;
    if (dict->isStream()) dict = dict->streamGetDict();
    if (!dict || !dict->isDict()) return DrawnRole::kPlain;
    Object* type = dict->dictGetNF("Type");
    if (type->isNameNamed("Page")) return DrawnRole::kPage;
    if (type->isNameNamed("Pages") || type->isNameNamed("Catalog")) return DrawnRole::kTreeNode;
    Object* subtype = dict->dictGetNF("Subtype");
    const char* kind = subtype->isName() ? subtype->getName() : nullptr;
    const bool annotation = type->isNameNamed("Annot") ||
                            (kind && dict->dictGetNF("Rect")->isArray() && !dict->isStream());
    if (annotation && kind && equalNoCase(kind, kSealAnnotSubtype)) return DrawnRole::kSeal;
    if (annotation)
        return std::strcmp(kind ? kind : "", "Widget") == 0 ? DrawnRole::kWidget
                                                            : DrawnRole::kAnnotation;
    if (dict->dictGetNF("FT")->isName() ||
        (dict->dictGetNF("Kids")->isArray() && dict->dictHasKey("T")))
        return DrawnRole::kField;
    return DrawnRole::kPlain;
}

bool IsDrawnKey(DrawnRole role, const char* key) {
    if (!key) return false;
    switch (role) {
        case DrawnRole::kPlain:
            return true;
        case DrawnRole::kPage:
            // The page's own digest reads its entries (see pageBody); a page
            // reached from elsewhere is a destination, not drawn there.
            return !inList(key, {"Parent", "Annots", "ID", "B", "PieceInfo", "Metadata",
                                 "StructParents", "LastModified", "AA"});
        case DrawnRole::kTreeNode:
            return false;
        case DrawnRole::kAnnotation:
            return !inList(key, {"P", "Popup", "IRT", "Parent", "StructParent"});
        case DrawnRole::kWidget:
            return !inList(key, {"P", "Popup", "IRT", "Kids", "StructParent"});
        case DrawnRole::kField:
            return !inList(key, {"P", "Kids"});
        case DrawnRole::kSeal:
            return !inList(key,
                           {"P", "Popup", "IRT", "Parent", "StructParent", "Info", "certSignMsg",
                            "certContext", "certSignMsg6", "QuillonMoves", "ChildList"});
    }
    return true;
}

std::string SealPictureDrawing(std::string_view content) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
    };
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < content.size()) {
        while (i < content.size() && blank(content[i])) ++i;
        const size_t start = i;
        while (i < content.size() && !blank(content[i])) ++i;
        if (i > start) tokens.push_back(content.substr(start, i - start));
    }
    auto number = [](std::string_view t) {
        if (!t.empty() && t[0] == '-') t.remove_prefix(1);
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    auto matches = [&](size_t from, std::string_view pattern) {
        // pattern: words between blanks, N standing for any integer.
        size_t t = from;
        size_t p = 0;
        while (p < pattern.size()) {
            const size_t space = pattern.find(' ', p);
            const std::string_view word =
                pattern.substr(p, space == std::string_view::npos ? pattern.size() - p : space - p);
            p = space == std::string_view::npos ? pattern.size() : space + 1;
            if (t >= tokens.size()) return false;
            if (word == "N" ? !number(tokens[t]) : tokens[t] != word) return false;
            ++t;
        }
        return true;
    };
    static constexpr std::string_view kStrike = "q N w N N m N N l S Q q N w N N m N N l S Q";
    constexpr size_t kStrikeTokens = 22;
    size_t count = tokens.size();
    if (count == 11 + kStrikeTokens && matches(11, kStrike)) count = 11;
    if (count != 11 || !matches(0, "q N 0 0 N 0 0 cm") || tokens[8].size() < 2 ||
        tokens[8][0] != '/' || tokens[9] != "Do" || tokens[10] != "Q")
        return {};
    std::string out;
    for (size_t t = 0; t < count; ++t) {
        out.append(tokens[t]);
        out += ' ';
    }
    return out;
}

std::vector<size_t> ProtectedPageIndexes(const std::vector<std::string>& pageIds,
                                         const std::string& ids) {
    std::vector<size_t> out;
    size_t start = 0;
    while (start < ids.size()) {
        size_t end = ids.find('$', start);
        if (end == std::string::npos) end = ids.size();
        std::string piece = ids.substr(start, end - start);
        start = end + 1;
        while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ') piece.pop_back();
        while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ')
            piece.erase(0, 1);
        if (piece.empty()) continue;
        size_t found = pageIds.size();
        for (size_t i = 0; i < pageIds.size() && found == pageIds.size(); ++i)
            if (equalNoCase(pageIds[i], piece)) found = i;
        for (size_t i = 0; i < pageIds.size() && found == pageIds.size(); ++i)
            if (pageIds[i].size() > piece.size() &&
                equalNoCase(std::string_view(pageIds[i]).substr(0, piece.size()), piece))
                found = i;
        if (found < pageIds.size() && std::find(out.begin(), out.end(), found) == out.end())
            out.push_back(found);
    }
    return out;
}

// ---- The digests ----------------------------------------------------------------

struct SealDrawing::State {
    XRef* xref = nullptr;
    std::string_view bytes;
    bool needAppearances = false;

    // The page tree as a reader walks it.
    struct PageEntry {
        int num = 0;
        // What the tree passes down, nearest node first: the value and the
        // object that holds it (for the generations of its references).
        Object* inherited[4] = {};
        int inheritedHolder[4] = {};
        // Its Parent names another node than the one the walk came from.
        bool strayParent = false;
    };
    bool walked = false;
    bool ambiguousTree = false;
    std::vector<PageEntry> pages;
    std::vector<int> pageNumbers;

    // Digests by object number, plain and with picture forms read as the
    // pictures they draw; stream data by object number.
    std::unordered_map<int, DigestBytes> digests[2];
    std::unordered_set<int> digesting[2];
    std::unordered_map<int, DigestBytes> data;
    std::unordered_map<int, DigestBytes> pageBodies;
    // Whole page digests of the pages without a seal on them.
    std::unordered_map<int, DigestBytes> sealFreePages;
    // Actions digests by the protected pages' places.
    std::map<std::vector<size_t>, std::string> actionsByPages;
    std::unordered_map<int, DigestBytes> annotDigests;
    // The digests of seals on protected pages as another seal sees them
    // (earlier, or without a record), by the annotation's number.
    std::unordered_map<int, DigestBytes> otherSealDigests;
    // Per object, the numbers its references name with a generation the
    // named object does not have (read once; most have none).
    std::vector<bool> gensRead;
    std::unordered_set<int> gensReadAbove;
    // Whether holder's generations are read, marking them so: a bit for
    // every number the table has (most objects are met), a set for any
    // number beyond it that a hostile file names.
    bool firstGensRead(int holder) {
        const auto at = static_cast<size_t>(holder);
        if (at < gensRead.size()) {
            if (gensRead[at]) return false;
            gensRead[at] = true;
            return true;
        }
        return gensReadAbove.insert(holder).second;
    }
    std::unordered_map<int, std::vector<int>> strayGens;
    // Objects whose bytes read only by repair (a key given twice, a Length
    // that does not end at endstream, ...): what they draw depends on the
    // reader, so they count as such.
    std::unordered_set<int> unclean;
    // The file's cross-reference data read again, untouched by any reading
    // of objects: where each entry says its object is (a reader that finds
    // it elsewhere has repaired the file).
    bool writtenTried = false;
    std::unique_ptr<XRef> written;
    int64_t writtenOffset(int num) {
        if (!writtenTried) {
            writtenTried = true;
            if (!bytes.empty()) {
                auto* window = new RevisionBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                 0, static_cast<int64_t>(bytes.size()));
                written = std::make_unique<XRef>(window, nullptr, nullptr, AuthPrompt(refuse));
            }
        }
        const XRefEntry* e = written ? written->findEntry(num) : nullptr;
        return e && e->type == 1 ? e->offset : -1;
    }
    static StandardAuthData* refuse(const char*) { return nullptr; }

    // Decoded object streams, for their members' references.
    std::unordered_map<int, std::string> objStms;
    // Seal records' numbers by the seal annotation's object number (-1:
    // no record).
    std::unordered_map<int, int> sealIndexes;
    std::string document;
    bool documentRead = false;

    Object* null() { return Object::setNull(nullptr); }

    // What an integer 0 digests to, as valueDigest makes it.
    static const DigestBytes& zeroDigest() {
        static const DigestBytes digest = [] {
            Digest d;
            d.addNumber(0);
            return d.finishBytes();
        }();
        return digest;
    }

    // An entry in use: read from the file, or made in memory (where it has
    // no place in a file yet).
    XRefEntry* usedEntry(int num) {
        XRefEntry* e = num > 0 ? xref->findEntry(num) : nullptr;
        return e && (e->offset >= 0 || e->obj) && (e->type == 1 || e->type == 2) ? e : nullptr;
    }

    // The member of object stream stm at index, as text; empty when it
    // cannot be read.
    std::string_view objStmMember(int stm, int index, int num) {
        auto found = objStms.find(stm);
        if (found == objStms.end()) {
            std::string decoded;
            Object* s = xref->fetch(stm);
            if (s->isStream() && s->getStream()) {
                Stream* str = s->getStream();
                str->reset();
                char block[8192];
                int n;
                while (decoded.size() <= kMaxObjStmBytes &&
                       (n = str->readBlock(block, sizeof block)) > 0)
                    decoded.append(block, static_cast<size_t>(n));
                str->reset();
                if (decoded.size() > kMaxObjStmBytes) decoded.clear();
            }
            found = objStms.emplace(stm, std::move(decoded)).first;
        }
        const std::string& text = found->second;
        Object* s = xref->fetch(stm);
        Object* dict = s->isStream() ? s->streamGetDict() : null();
        Object* firstObj = dict->dictGetNF("First");
        Object* countObj = dict->dictGetNF("N");
        if (!firstObj->isInt() || !countObj->isInt() || index < 0 || index >= countObj->getInt())
            return {};
        const int64_t first = firstObj->getInt();
        // The offset table before First: pairs of member number and offset.
        std::vector<int64_t> values;
        size_t p = 0;
        const size_t limit =
            static_cast<size_t>(std::clamp<int64_t>(first, 0, static_cast<int64_t>(text.size())));
        while (p < limit && values.size() < static_cast<size_t>(2 * (index + 2))) {
            while (p < limit &&
                   (text[p] == ' ' || text[p] == '\n' || text[p] == '\r' || text[p] == '\t'))
                ++p;
            int64_t v = 0;
            const size_t s0 = p;
            while (p < limit && text[p] >= '0' && text[p] <= '9' && p - s0 < 12)
                v = v * 10 + (text[p++] - '0');
            if (p == s0) break;
            values.push_back(v);
        }
        const size_t at = static_cast<size_t>(2 * index);
        if (values.size() < at + 2 || values[at] != num) return {};
        const int64_t from = first + values[at + 1];
        const int64_t to =
            values.size() >= at + 4 ? first + values[at + 3] : static_cast<int64_t>(text.size());
        if (from < 0 || to < from || to > static_cast<int64_t>(text.size())) return {};
        return std::string_view(text).substr(static_cast<size_t>(from),
                                             static_cast<size_t>(to - from));
    }

    // Reads, once, the generations the references of object holder are
    // written with, and keeps those the objects named do not have.
    const std::vector<int>* strayGenerations(int holder) {
        if (holder <= 0) return nullptr;
        if (firstGensRead(holder)) {
            XRefEntry* e = usedEntry(holder);
            // Objects edited in memory have no bytes: their references are
            // ours, made with the generations of the objects they name.
            std::vector<std::pair<int, int>> refs;
            StrictObject object;
            bool read = false;
            if (e && e->changeSerial == 0 && e->offset >= 0 && e->type == 1 && !bytes.empty()) {
                object = StrictObject::read(bytes, e->offset, holder, e->gen,
                                            [this](int n, int g) -> int64_t {
                                                XRefEntry* l = usedEntry(n);
                                                if (!l || (l->type == 2 ? 0 : l->gen) != g) return -1;
                                                Object* length = xref->fetch(n);
                                                return length->isInt() ? length->getInt() : -1;
                                            });
                // An entry the object is not found at is one the reader
                // moved to where it found it: nothing to read there.
                read = object.start() >= 0 && object.problem().rfind("no header", 0) != 0;
                // Found elsewhere than its entry says, past more than white
                // space: read by repair.
                const int64_t original = writtenOffset(holder);
                if (read && original >= 0 && original != e->offset) {
                    bool blank = original < e->offset;
                    for (int64_t p = original; blank && p < e->offset; ++p) {
                        const char c = bytes[static_cast<size_t>(p)];
                        blank = c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
                    }
                    if (!blank) unclean.insert(holder);
                }
            } else if (e && e->changeSerial == 0 && e->type == 2 && e->offset > 0 &&
                       e->offset <= INT32_MAX) {
                const std::string_view member =
                    objStmMember(static_cast<int>(e->offset), e->gen, holder);
                if (!member.empty()) {
                    object = StrictObject::readValue(member, 0, static_cast<int64_t>(member.size()));
                    read = true;
                }
            }
            refs = object.references();
            if (read && !object.ok()) unclean.insert(holder);
            std::vector<int> stray;
            for (const auto& [num, gen] : refs) {
                XRefEntry* target = usedEntry(num);
                if (!target) continue;  // names nothing either way
                const int expected = target->type == 2 ? 0 : target->gen;
                if (gen != expected) stray.push_back(num);
            }
            if (!stray.empty()) strayGens.emplace(holder, std::move(stray));
        }
        auto found = strayGens.find(holder);
        return found == strayGens.end() ? nullptr : &found->second;
    }

    // What a reference written in object holder names for a reader: the
    // object, or the shared null when it is not in use or has another
    // generation than the one written.
    Object* resolve(Object* ref, int holder) {
        const int num = ref->getRefNum();
        if (!usedEntry(num)) return null();
        if (const std::vector<int>* stray = strayGenerations(holder))
            if (std::find(stray->begin(), stray->end(), num) != stray->end()) return null();
        return xref->fetch(num);
    }

    // ---- The page tree -------------------------------------------------------

    Object* catalog() {
        Object* trailer = xref->getTrailerDict();
        if (!trailer || !trailer->isDict()) return null();
        Object* root = trailer->dictGetNF("Root");
        return root->isRef() ? resolve(root, 0) : root;
    }

    void walk() {
        if (walked) return;
        walked = true;
        // Every object of a long document is met once or more: the tables
        // are made their size at once rather than grown step by step (up to
        // a bound, whatever number a hostile file's table claims).
        const auto objects = static_cast<size_t>(std::clamp(xref->getNumEntries(), 0, 1 << 20));
        gensRead.assign(objects + 1, false);
        digests[0].reserve(objects);
        Object* cat = catalog();
        if (!cat->isDict()) return;
        Object* acroForm = cat->dictGetNF("AcroForm");
        if (acroForm->isRef()) acroForm = resolve(acroForm, cat->getObjNum());
        needAppearances = acroForm->isDict() && acroForm->dictGetNF("NeedAppearances")->getBool();
        Object* root = cat->dictGetNF("Pages");
        Object* rootNode = root->isRef() ? resolve(root, cat->getObjNum()) : null();
        if (rootNode->isNull()) return;
        std::unordered_set<int> seen;
        // The page count the tree's root gives, believed only as far as
        // the table goes: the page lists are made that size at once.
        Object* count = rootNode->isDict() ? rootNode->dictGetNF("Count") : null();
        if (count->isInt() && count->getInt() > 0) {
            const auto expected = std::min(static_cast<size_t>(count->getInt()), objects);
            pages.reserve(expected);
            pageNumbers.reserve(expected);
            seen.reserve(expected);
        }
        size_t nodes = 0;
        struct Inherited {
            Object* value[4] = {};
            int holder[4] = {};
        };
        auto visit = [&](auto& self, int num, int parent, int depth, Inherited inherited) -> void {
            if (depth > kMaxTreeDepth || ++nodes > kMaxTreeNodes || !seen.insert(num).second)
                return;
            Object* node = xref->fetch(num);
            if (!usedEntry(num) || !node->isDict()) return;
            Object* kids = node->dictGetNF("Kids");
            int kidsHolder = num;
            if (kids->isRef()) {
                kidsHolder = kids->getRefNum();
                kids = resolve(kids, num);
            }
            Object* type = node->dictGetNF("Type");
            // As readers take it: a page says so, or has no kids to read.
            const bool page = type->isNameNamed("Page") || !kids->isArray();
            if ((type->isNameNamed("Page") && kids->isArray()) ||
                (type->isNameNamed("Pages") && !kids->isArray()))
                ambiguousTree = true;
            for (size_t k = 0; k < 4; ++k) {
                Object* v = node->dictGetNF(kInheritedPageKeys[k]);
                if (!v->isNull()) {
                    inherited.value[k] = v;
                    inherited.holder[k] = num;
                }
            }
            if (page) {
                PageEntry entry;
                entry.num = num;
                std::copy(std::begin(inherited.value), std::end(inherited.value), entry.inherited);
                std::copy(std::begin(inherited.holder), std::end(inherited.holder),
                          entry.inheritedHolder);
                Object* own = node->dictGetNF("Parent");
                entry.strayParent = !(own->isRef() && own->getRefNum() == parent);
                pages.push_back(entry);
                pageNumbers.push_back(num);
                return;
            }
            for (int i = 0; i < kids->arrayLength(); ++i) {
                Object* kid = kids->arrayGetNF(i);
                if (!kid->isRef() || resolve(kid, kidsHolder)->isNull()) continue;
                self(self, kid->getRefNum(), num, depth + 1, inherited);
            }
        };
        visit(visit, root->getRefNum(), 0, 0, Inherited{});
        pageBodies.reserve(pages.size());
        sealFreePages.reserve(pages.size());
        data.reserve(pages.size());
    }

    // ---- Values --------------------------------------------------------------

    DigestBytes objectDigest(int num, int mode, int depth, bool* tainted) {
        auto found = digests[mode].find(num);
        if (found != digests[mode].end()) return found->second;
        if (depth > kMaxDepth || !digesting[mode].insert(num).second) {
            *tainted = true;
            return digestOf(depth > kMaxDepth ? "deep" : "cycle");
        }
        bool inner = false;
        DigestBytes value = valueDigest(xref->fetch(num), num, mode, depth + 1, &inner);
        strayGenerations(num);
        if (unclean.count(num)) {
            Digest d;
            d.add("read by repair");
            d.add(value);
            value = d.finishBytes();
        }
        digesting[mode].erase(num);
        if (inner)
            *tainted = true;
        else
            digests[mode].emplace(num, value);
        return value;
    }

    // The digests of numbers and names, which a long document repeats on
    // every page (a media box's numbers, a page's type, a stream's filter),
    // each taken once. Up to a bound: a document of many different values
    // takes the rest each time.
    static constexpr size_t kMaxKeptValues = 4096;
    std::unordered_map<uint64_t, DigestBytes> numberDigests;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, DigestBytes, TextHash, std::equal_to<>> nameDigests;

    DigestBytes numberDigest(double number) {
        uint64_t bits = 0;
        static_assert(sizeof bits == sizeof number);
        std::memcpy(&bits, &number, sizeof bits);
        auto found = numberDigests.find(bits);
        if (found != numberDigests.end()) return found->second;
        Digest d;
        d.addNumber(number);
        const DigestBytes digest = d.finishBytes();
        if (numberDigests.size() < kMaxKeptValues) numberDigests.emplace(bits, digest);
        return digest;
    }

    DigestBytes nameDigest(const char* name) {
        const std::string_view text = name ? std::string_view(name) : std::string_view();
        auto found = nameDigests.find(text);
        if (found != nameDigests.end()) return found->second;
        Digest d;
        d.add("/");
        d.addSized(text);
        const DigestBytes digest = d.finishBytes();
        if (nameDigests.size() < kMaxKeptValues) nameDigests.emplace(text, digest);
        return digest;
    }

    DigestBytes valueDigest(Object* value, int holder, int mode, int depth, bool* tainted) {
        Digest d;
        if (!value) return nullDigest();
        switch (value->getType()) {
            case objBool:
                d.add(value->getBool() ? "true" : "false");
                break;
            case objInt:
            case objReal:
                return numberDigest(value->getNum());
            case objString: {
                const GString* s = value->getString();
                d.add("(");
                d.addSized(
                    s ? std::string_view(s->getCString(), static_cast<size_t>(s->getLength()))
                      : std::string_view());
                break;
            }
            case objName:
                return nameDigest(value->getName());
            case objArray:
                d.add("[");
                d.addNumber(value->arrayLength());
                for (int i = 0; i < value->arrayLength(); ++i)
                    d.add(valueDigest(value->arrayGetNF(i), holder, mode, depth + 1, tainted));
                break;
            case objDict:
            case objStream:
                return dictDigest(value, holder, mode, depth, tainted, DrawnRoleOf(value), {});
            case objRef: {
                Object* target = resolve(value, holder);
                if (target->isNull()) return nullDigest();
                const DrawnRole role = DrawnRoleOf(target);
                // Another page (a link's destination) or the tree above it:
                // where a reader goes, not what it draws here.
                if (role == DrawnRole::kPage) return pageDigest();
                if (role == DrawnRole::kTreeNode) return treeDigest();
                d.add("R");
                d.add(objectDigest(value->getRefNum(), mode, depth + 1, tainted));
                break;
            }
            default:
                return nullDigest();
        }
        return d.finishBytes();
    }

    // A dictionary (or stream) in its role, without the entries of skip.
    DigestBytes dictDigest(Object* value, int holder, int mode, int depth, bool* tainted,
                           DrawnRole role, std::initializer_list<const char*> skip) {
        const bool stream = value->isStream();
        Object* dict = stream ? value->streamGetDict() : value;
        if (role == DrawnRole::kPage) return pageDigest();
        if (role == DrawnRole::kTreeNode) return treeDigest();
        std::string picture;
        DigestBytes data;
        bool decoded = false;
        if (stream) {
            if (mode == 1 && dict->dictGetNF("Subtype")->isNameNamed("Form"))
                picture = pictureOf(value);
            if (picture.empty()) data = dataDigest(value, &decoded);
        }
        EntryList entries(dict);
        for (int i = 0; dict->isDict() && i < dict->dictLength(); ++i) {
            const char* key = dict->dictGetKey(i);
            if (!key || !IsDrawnKey(role, key)) continue;
            if (std::any_of(skip.begin(), skip.end(), [&](const char* s) { return keyIs(key, s); }))
                continue;
            if (role == DrawnRole::kWidget && needAppearances && inList(key, {"AP", "AS"}))
                continue;
            if (stream && keyIs(key, "Length")) continue;
            if (stream && (decoded || !picture.empty()) &&
                inList(key, {"Filter", "DecodeParms", "DL"}))
                continue;
            entries.add(key, dict->dictGetValNF(i));
        }
        entries.sort();
        Digest d;
        d.add(stream ? "stream<<" : "<<");
        for (const auto& [key, entry] : entries) {
            d.addSized(key);
            d.add(valueDigest(entry, holder, mode, depth + 1, tainted));
        }
        d.add(">>");
        if (!picture.empty()) {
            d.add("picture");
            d.addSized(picture);
        } else if (stream) {
            d.add(data);
        }
        return d.finishBytes();
    }

    // The drawing of a seal's picture form, normalised; empty for any other.
    std::string pictureOf(Object* stream) {
        std::string content;
        const bool whole = decodedRead(stream, kMaxPictureFormBytes,
                                       [&](std::string_view block) { content.append(block); });
        return whole ? SealPictureDrawing(content) : std::string();
    }

    // Hands a stream's decoded bytes to take, in blocks: its stored bytes
    // through its filters, by the decoders every stream of the document is
    // read with, the same whether the stream was read from the file or made
    // in memory. False when they pass bound.
    template <class Take>
    bool decodedRead(Object* stream, size_t bound, Take&& take) {
        std::string buffer;
        const std::string_view stored = storedBytes(stream, &buffer);
        Object* dict = stream->streamGetDict();
        if (dict->dictGetNF("Filter")->isNull()) {
            if (stored.size() > bound) return false;
            take(stored);
            return true;
        }
        auto* raw =
            new MemStream(reinterpret_cast<unsigned char*>(const_cast<char*>(stored.data())), 0,
                          static_cast<int64_t>(stored.size()), nullptr);
        Retained<Stream> rawHeld(raw);
        Retained<Stream> decoded(Stream::addFilters(raw, dict));
        if (!decoded) return false;
        decoded->reset();
        char block[16384];
        int n;
        size_t total = 0;
        while ((n = decoded->readBlock(block, sizeof block)) > 0) {
            total += static_cast<size_t>(n);
            if (total > bound) return false;
            take(std::string_view(block, static_cast<size_t>(n)));
        }
        return true;
    }

    // The stored bytes of a stream (after decryption, before any filter):
    // a view on the file where they lie in memory, else copied into buffer.
    static std::string_view storedBytes(Object* stream, std::string* buffer) {
        Stream* s = stream->getStream();
        Stream* from = s ? s->getUndecodedStream() : nullptr;
        if (!from) return {};
        if (from->isBaseStream()) {
            auto* base = static_cast<BaseStream*>(from);
            if (const unsigned char* p = base->getStartPointer())
                return std::string_view(
                    reinterpret_cast<const char*>(p),
                    static_cast<size_t>(std::max<int64_t>(base->getLength(), 0)));
        }
        from->reset();
        char block[16384];
        int n;
        while ((n = from->readBlock(block, sizeof block)) > 0) {
            if (buffer->size() > kMaxInflatedBytes) break;
            buffer->append(block, static_cast<size_t>(n));
        }
        from->reset();
        return *buffer;
    }

    // A stream's data as drawn: decoded, as every reader decodes it (the
    // image codecs' data as stored, with the filters in the dictionary).
    DigestBytes dataDigest(Object* stream, bool* decoded) {
        const int num = stream->getObjNum();
        Object* dict = stream->streamGetDict();
        std::vector<const char*> filters;
        bool named = true;
        Object* filter = dict->dictGetNF("Filter");
        if (filter->isRef()) filter = resolve(filter, num);
        if (filter->isName()) {
            filters.push_back(filter->getName());
        } else if (filter->isArray()) {
            for (int i = 0; i < filter->arrayLength(); ++i) {
                Object* f = filter->arrayGetNF(i);
                if (!f->isName()) named = false;
                filters.push_back(f->isName() ? f->getName() : "");
            }
        } else if (!filter->isNull()) {
            named = false;
        }
        const bool codec = std::any_of(filters.begin(), filters.end(), isImageCodec);
        *decoded = named && !codec;
        if (num > 0) {
            auto found = data.find(num);
            if (found != data.end()) return found->second;
        }
        DigestBytes value = *decoded ? decodedDigest(stream, filters) : DigestBytes();
        if (value.empty()) {
            *decoded = false;
            std::string buffer;
            Digest d;
            d.add("stored");
            d.add(storedBytes(stream, &buffer));
            value = d.finishBytes();
        }
        if (num > 0) data.emplace(num, value);
        return value;
    }

    DigestBytes decodedDigest(Object* stream, const std::vector<const char*>& filters) {
        Object* dict = stream->streamGetDict();
        std::string buffer;
        const std::string_view stored = storedBytes(stream, &buffer);
        if (filters.empty()) {
            Digest d;
            d.add("decoded");
            d.add(stored);
            return d.finishBytes();
        }
        // Flate alone and without a predictor, the usual case, inflates here
        // whichever decoders the process has.
        Object* parms = dict->dictGetNF("DecodeParms");
        if (parms->isArray() && parms->arrayLength() == 1) parms = parms->arrayGetNF(0);
        if (filters.size() == 1 && isFlate(filters[0]) && parms->isNull()) {
            Sha256Digest d;
            size_t budget = kMaxInflatedBytes;
            if (d.update("decoded") && d.updateInflated(stored, &budget)) return DigestBytes(d);
        }
        Digest d;
        d.add("decoded");
        if (!decodedRead(stream, kMaxInflatedBytes, [&](std::string_view block) { d.add(block); }))
            return {};
        return d.finishBytes();
    }

    // ---- Values every page repeats ------------------------------------------

    // The direct values of page dictionaries (a media box, a resources
    // dictionary naming shared fonts) are mostly the same on every page of
    // a long document: their digests are kept by what they hold, written
    // out as a key, up to a bound in size and in number.
    static constexpr size_t kMaxValueKey = 512;
    std::unordered_map<std::string, DigestBytes, TextHash, std::equal_to<>> pageValues;
    std::unordered_map<std::string, DigestBytes, TextHash, std::equal_to<>> inheritedParts;
    // Where the key of a value is written, kept from one value to the next.
    std::string valueKeyRoom;

    // Writes what value holds into key, each piece tagged and sized so that
    // no two values write the same key; false when it is too long or holds
    // a stream. *refs: set when it holds a reference.
    static bool valueKey(Object* value, std::string* key, bool* refs) {
        if (key->size() > kMaxValueKey) return false;
        auto count = [key](char tag, uint64_t n) {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, n);
            key->push_back(tag);
            key->append(digits, r.ptr);
            key->push_back(';');
        };
        auto sized = [key, &count](char tag, std::string_view text) {
            if (text.size() > kMaxValueKey) return false;
            count(tag, text.size());
            key->append(text);
            return true;
        };
        switch (value->getType()) {
            case objNull:
                key->push_back('z');
                return true;
            case objBool:
                key->append(value->getBool() ? "t" : "f");
                return true;
            case objInt:
            case objReal: {
                const double number = value->getNum();
                char bits[sizeof number];
                std::memcpy(bits, &number, sizeof number);
                key->push_back('#');
                key->append(bits, sizeof bits);
                return true;
            }
            case objString: {
                const GString* text = value->getString();
                return sized('(', text ? std::string_view(text->getCString(),
                                                          static_cast<size_t>(text->getLength()))
                                       : std::string_view());
            }
            case objName: {
                const char* name = value->getName();
                return sized('/', name ? std::string_view(name) : std::string_view());
            }
            case objRef:
                *refs = true;
                count('R', static_cast<uint32_t>(value->getRefNum()));
                count('G', static_cast<uint32_t>(value->getRefGen()));
                return true;
            case objArray:
                count('[', static_cast<uint32_t>(value->arrayLength()));
                for (int i = 0; i < value->arrayLength(); ++i)
                    if (!valueKey(value->arrayGetNF(i), key, refs)) return false;
                key->push_back(']');
                return key->size() <= kMaxValueKey;
            case objDict:
                count('<', static_cast<uint32_t>(value->dictLength()));
                for (int i = 0; i < value->dictLength(); ++i) {
                    const char* name = value->dictGetKey(i);
                    if (!name || !sized('k', name) || !valueKey(value->dictGetValNF(i), key, refs))
                        return false;
                }
                key->push_back('>');
                return key->size() <= kMaxValueKey;
            default:
                return false;
        }
    }

    // valueDigest of an entry of a page dictionary (mode 0, depth 1),
    // taken from the values already met when the same value was: its
    // digest depends on nothing else once the references it holds name
    // what they say (holder has no reference of another generation) and
    // what they name digested cleanly (kept by number from then on).
    DigestBytes pageValueDigest(Object* value, int holder, bool* tainted) {
        if (!value || !(value->isArray() || value->isDict()))
            return valueDigest(value, holder, 0, 1, tainted);
        std::string& key = valueKeyRoom;
        key.clear();
        bool refs = false;
        if (!valueKey(value, &key, &refs) || (refs && strayGenerations(holder)))
            return valueDigest(value, holder, 0, 1, tainted);
        auto found = pageValues.find(std::string_view(key));
        if (found != pageValues.end()) return found->second;
        std::string kept = key;
        bool inner = false;
        const DigestBytes digest = valueDigest(value, holder, 0, 1, &inner);
        if (inner)
            *tainted = true;
        else if (pageValues.size() < kMaxKeptValues)
            pageValues.emplace(std::move(kept), digest);
        return digest;
    }

    // ---- Pages ---------------------------------------------------------------

    // Everything of a page but its annotations.
    const DigestBytes& pageBody(const PageEntry& entry) {
        auto found = pageBodies.find(entry.num);
        if (found != pageBodies.end()) return found->second;
        bool tainted = false;
        Object* page = xref->fetch(entry.num);
        Digest d;
        d.add("page");
        auto inheritedDigest = [&](Object* const values[4], const int holders[4]) {
            DigestBytes digests[4];
            for (size_t k = 0; k < 4; ++k) {
                Object* v = values[k];
                // A page without a crop box shows its media box (digested
                // just before), and one without a rotation is upright.
                if ((!v || v->isNull()) && k == 1)
                    digests[k] = digests[0];
                else if ((!v || v->isNull()) && k == 2)
                    digests[k] = zeroDigest();
                else
                    digests[k] = pageValueDigest(v ? v : null(), holders[k], &tainted);
            }
            // Pages that inherit the same digest the same: their part is
            // kept by the four digests.
            std::string key;
            for (const DigestBytes& digest : digests) {
                char digits[64];
                key.push_back(digest.empty() ? '-' : '+');
                key.append(digits, digest.text(digits));
            }
            auto found = inheritedParts.find(key);
            if (found != inheritedParts.end()) return found->second;
            Digest part;
            for (size_t k = 0; k < 4; ++k) {
                part.addSized(kInheritedPageKeys[k]);
                part.add(digests[k]);
            }
            const DigestBytes digest = part.finishBytes();
            if (inheritedParts.size() < kMaxKeptValues) inheritedParts.emplace(key, digest);
            return digest;
        };
        const DigestBytes byTree = inheritedDigest(entry.inherited, entry.inheritedHolder);
        d.add(byTree);
        if (entry.strayParent) {
            // Readers that go up the page's Parent instead of down the tree
            // find what that chain gives: where it differs, both count.
            Object* values[4] = {};
            int holders[4] = {};
            std::unordered_set<int> seen;
            Object* node = page;
            int holder = entry.num;
            for (int depth = 0; node->isDict() && depth <= kMaxTreeDepth; ++depth) {
                for (size_t k = 0; k < 4; ++k) {
                    Object* v = node->dictGetNF(kInheritedPageKeys[k]);
                    if (!values[k] && !v->isNull()) {
                        values[k] = v;
                        holders[k] = holder;
                    }
                }
                Object* parent = node->dictGetNF("Parent");
                if (!parent->isRef() || !seen.insert(parent->getRefNum()).second) break;
                node = resolve(parent, holder);
                holder = parent->getRefNum();
            }
            const DigestBytes byParent = inheritedDigest(values, holders);
            if (byParent != byTree) {
                d.add("by-parent");
                d.add(byParent);
            }
        }
        EntryList entries(page);
        for (int i = 0; page->isDict() && i < page->dictLength(); ++i) {
            const char* key = page->dictGetKey(i);
            if (!key || !IsDrawnKey(DrawnRole::kPage, key)) continue;
            if (std::any_of(std::begin(kInheritedPageKeys), std::end(kInheritedPageKeys),
                            [&](const char* k) { return keyIs(key, k); }))
                continue;
            entries.add(key, page->dictGetValNF(i));
        }
        entries.sort();
        for (const auto& [key, value] : entries) {
            d.addSized(key);
            d.add(pageValueDigest(value, entry.num, &tainted));
        }
        return pageBodies.emplace(entry.num, d.finishBytes()).first->second;
    }

    // The number of the record of seal annotation num (a straddle part's
    // parent's); -1 when it has no record.
    int sealIndexOf(int num, Object* dict) {
        auto found = sealIndexes.find(num);
        if (found != sealIndexes.end()) return found->second;
        int index = -1;
        Object* info = dict->dictGetNF("Info");
        if (info->isRef()) info = resolve(info, num);
        Object* base = info->isDict() ? info->dictGetNF("BaseInfo") : null();
        if (base->isRef()) base = resolve(base, info->getObjNum());
        if (base->isStream() && base->getStream()) {
            std::string text;
            Stream* s = base->getStream();
            s->reset();
            for (int c; (c = s->getChar()) != -1 && text.size() <= kMaxRecordBytes;)
                if (c != '\r' && c != '\n') text.push_back(static_cast<char>(c));
            s->reset();
            SealInfo record;
            record.Clear();
            if (text.size() <= kMaxRecordBytes && record.ParseBaseInfo(text))
                index = record.sealIndex;
        }
        sealIndexes.emplace(num, index);
        return index;
    }

    // The part of a page's annotation list a seal vouches for. *sealFree:
    // cleared when the list holds a seal, the one part that depends on
    // which seal asks.
    DigestBytes annotsDigest(const PageEntry& entry, int sealNum, int ownIndex, bool* sealFree) {
        Object* page = xref->fetch(entry.num);
        Object* annots = page->isDict() ? page->dictGetNF("Annots") : null();
        int holder = entry.num;
        if (annots->isRef()) {
            holder = annots->getRefNum();
            annots = resolve(annots, entry.num);
        }
        // Most pages have no annotations: one digest for all of them.
        static const DigestBytes none = digestOf("annots");
        if (!annots->isArray()) return none;
        Digest d;
        d.add("annots");
        for (int i = 0; annots->isArray() && i < annots->arrayLength(); ++i) {
            Object* item = annots->arrayGetNF(i);
            const int num = item->isRef() ? item->getRefNum() : 0;
            Object* dict = item->isRef() ? resolve(item, holder) : item;
            bool tainted = false;
            if (DrawnRoleOf(dict) != DrawnRole::kSeal) {
                if (num > 0) {
                    auto found = annotDigests.find(num);
                    if (found == annotDigests.end()) {
                        const DigestBytes v = valueDigest(item, holder, 0, 1, &tainted);
                        if (tainted) {
                            d.add(v);
                            continue;
                        }
                        found = annotDigests.emplace(num, v).first;
                    }
                    d.add(found->second);
                } else {
                    d.add(valueDigest(item, holder, 0, 1, &tainted));
                }
                continue;
            }
            // A seal, or a part of one: the seal is its parent when that is
            // a seal too.
            *sealFree = false;
            int owner = num;
            Object* ownerDict = dict;
            Object* parent = dict->dictGetNF("Parent");
            if (parent->isRef()) {
                Object* p = resolve(parent, num > 0 ? num : holder);
                if (DrawnRoleOf(p) == DrawnRole::kSeal) {
                    owner = parent->getRefNum();
                    ownerDict = p;
                }
            }
            const bool own = owner > 0 && owner == sealNum;
            const int index = own ? ownIndex : sealIndexOf(owner, ownerDict);
            if (!own && index >= 0 && index >= ownIndex) continue;  // placed later
            // Another seal digests the same for every later seal that asks:
            // taken once, not once a seal after it.
            if (!own && num > 0) {
                auto known = otherSealDigests.find(num);
                if (known != otherSealDigests.end()) {
                    d.add(known->second);
                    continue;
                }
            }
            Digest s;
            s.add(own ? "own seal" : index >= 0 ? "earlier seal" : "seal without record");
            // The seal's own place is bound apart (it may be moved with its
            // key); a part's, and another seal's, count here.
            const bool ownSeal = own && owner == num;
            if (ownSeal)
                s.add(dictDigest(dict, num > 0 ? num : holder, 1, 1, &tainted, DrawnRole::kSeal,
                                 {"Rect"}));
            else
                s.add(
                    dictDigest(dict, num > 0 ? num : holder, 1, 1, &tainted, DrawnRole::kSeal, {}));
            const DigestBytes seal = s.finishBytes();
            if (!own && num > 0 && !tainted) otherSealDigests.emplace(num, seal);
            d.add(seal);
        }
        return d.finishBytes();
    }

    const std::string& documentPart() {
        if (documentRead) return document;
        documentRead = true;
        bool tainted = false;
        Object* cat = catalog();
        Digest d;
        d.add(kVersion);
        d.add(ambiguousTree ? "tree read two ways" : "tree");
        const int holder = cat->getObjNum();
        if (cat->isDict()) {
            d.add("OCProperties");
            d.add(valueDigest(cat->dictGetNF("OCProperties"), holder, 0, 1, &tainted));
            Object* form = cat->dictGetNF("AcroForm");
            int formHolder = holder;
            if (form->isRef()) {
                formHolder = form->getRefNum();
                form = resolve(form, holder);
            }
            d.add("AcroForm");
            if (form->isDict())
                d.add(dictDigest(form, formHolder, 0, 1, &tainted, DrawnRole::kPlain, {"Fields"}));
        }
        document = d.finish();
        return document;
    }

    std::string actionsDigest(const std::vector<size_t>& protectedPages) {
        // Seals that protect the same pages vouch for the same actions: one
        // digest over every page for all of them.
        auto known = actionsByPages.find(protectedPages);
        if (known != actionsByPages.end()) return known->second;
        bool tainted = false;
        Object* cat = catalog();
        const int holder = cat->getObjNum();
        Digest d;
        d.add("actions");
        auto add = [&](const char* what, Object* value, int from) {
            d.addSized(what);
            d.add(valueDigest(value, from, 0, 1, &tainted));
        };
        if (cat->isDict()) {
            add("OpenAction", cat->dictGetNF("OpenAction"), holder);
            add("AA", cat->dictGetNF("AA"), holder);
            add("Collection", cat->dictGetNF("Collection"), holder);
            Object* names = cat->dictGetNF("Names");
            int namesHolder = holder;
            if (names->isRef()) {
                namesHolder = names->getRefNum();
                names = resolve(names, holder);
            }
            if (names->isDict()) {
                add("JavaScript", names->dictGetNF("JavaScript"), namesHolder);
                add("EmbeddedFiles", names->dictGetNF("EmbeddedFiles"), namesHolder);
            }
        }
        for (size_t index : protectedPages) {
            Object* page = xref->fetch(pages[index].num);
            add("page AA", page->isDict() ? page->dictGetNF("AA") : null(), pages[index].num);
        }
        return actionsByPages.emplace(protectedPages, d.finish()).first->second;
    }
};

SealDrawing::SealDrawing(XRef* xref, std::string_view bytes) : s_(std::make_unique<State>()) {
    s_->xref = xref;
    s_->bytes = bytes;
}

SealDrawing::~SealDrawing() = default;

const std::vector<int>& SealDrawing::pageNumbers() {
    s_->walk();
    return s_->pageNumbers;
}

std::string SealDrawing::drawingFromPages(const std::string& document,
                                          const std::vector<std::string>& pages,
                                          const std::vector<size_t>& places) {
    const bool placed = !places.empty();
    if (placed && places.size() != pages.size()) return {};
    // The same bytes as Digest::add and Digest::addNumber give, gathered
    // first and hashed at once: a thousand pages would otherwise hash in
    // four thousand small pieces.
    std::string text;
    text.reserve(128 + pages.size() * (64 + (placed ? 32 : 0)));
    text += placed ? kPlacedVersion : kVersion;
    text += document;
    auto number = [&text](size_t n) {
        char digits[Digest::kNumberText];
        text.append(digits, Digest::numberText(static_cast<double>(n), digits));
    };
    number(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (placed) number(places[i]);
        text += pages[i];
    }
    Digest d;
    d.add(text);
    return d.finish();
}

std::vector<size_t> SealDrawing::protectedPages(const SealInfo& record) {
    std::vector<size_t> protectedPages;
    if (record.IDS.empty()) {
        for (size_t i = 0; i < s_->pages.size(); ++i) protectedPages.push_back(i);
    } else {
        std::vector<std::string> ids(s_->pages.size());
        for (size_t i = 0; i < s_->pages.size(); ++i) {
            Object* page = s_->xref->fetch(s_->pages[i].num);
            Object* id = page->isDict() ? page->dictGetNF("ID") : s_->null();
            if (id->isRef()) id = s_->resolve(id, s_->pages[i].num);
            if (const GString* text = id->getString())
                ids[i].assign(text->getCString(), static_cast<size_t>(text->getLength()));
        }
        protectedPages = ProtectedPageIndexes(ids, record.IDS);
    }
    return protectedPages;
}

std::string SealDrawing::actionsDigest(const SealInfo& record) {
    if (!s_->xref) return {};
    s_->walk();
    if (s_->pages.empty()) return {};
    return s_->actionsDigest(protectedPages(record));
}

SealDrawingDigests SealDrawing::digests(int sealNum, const SealInfo& record) {
    SealDrawingDigests out;
    if (!s_->xref) return out;
    s_->walk();
    if (s_->pages.empty()) return out;
    const std::vector<size_t> protectedPages = this->protectedPages(record);
    const std::string document = s_->documentPart();
    std::vector<std::string> pages;
    pages.reserve(protectedPages.size());
    for (size_t index : protectedPages) {
        const State::PageEntry& entry = s_->pages[index];
        // A page no seal lies on digests the same for every seal.
        auto known = s_->sealFreePages.find(entry.num);
        if (known != s_->sealFreePages.end()) {
            pages.push_back(known->second.str());
            continue;
        }
        bool sealFree = true;
        Digest d;
        d.add(s_->pageBody(entry));
        d.add(s_->annotsDigest(entry, sealNum, record.sealIndex, &sealFree));
        const DigestBytes page = d.finishBytes();
        pages.push_back(page.str());
        if (sealFree) {
            // The whole page's digest stands for its body from now on.
            s_->sealFreePages.emplace(entry.num, page);
            s_->pageBodies.erase(entry.num);
        }
    }
    out.document = document;
    out.places = protectedPages;
    // With no page protected there is no place to bind: both drawings are one.
    out.drawing = drawingFromPages(document, pages, out.places);
    out.unplacedDrawing = drawingFromPages(document, pages);
    out.actions = s_->actionsDigest(protectedPages);
    out.pages = std::move(pages);
    Object* seal = sealNum > 0 && s_->usedEntry(sealNum) ? s_->xref->fetch(sealNum) : s_->null();
    Object* rect = seal->isDict() ? seal->dictGetNF("Rect") : s_->null();
    if (rect->isArray() && rect->arrayLength() == 4) {
        std::string text;
        for (int i = 0; i < 4; ++i) {
            Object* v = rect->arrayGetNF(i);
            if (!v->isNum() || !std::isfinite(v->getNum())) return out;
            // Written the same in every locale.
            char number[48];
            const auto r = std::to_chars(number, number + sizeof number, v->getNum(),
                                         std::chars_format::fixed, 2);
            if (r.ec != std::errc()) return out;
            text += (i ? " " : "") + std::string(number, r.ptr);
        }
        out.sealRect = text;
    }
    return out;
}

std::string SealDrawing::StoredText(const SealDrawingDigests& digests) {
    // The places go with the page list, which a long document leaves out.
    const bool listed = digests.pages.size() <= kMaxListedPages;
    const bool placed = listed && !digests.places.empty() &&
                        digests.places.size() == digests.pages.size();
    std::string text = std::string(placed || digests.pages.empty() ? kPlacedVersion : kVersion) +
                       "\n";
    text += "drawing=" + digests.drawing + "\n";
    text += "actions=" + digests.actions + "\n";
    text += "document=" + digests.document + "\n";
    if (listed)
        for (const std::string& page : digests.pages) text += "page=" + page + "\n";
    if (placed)
        for (size_t place : digests.places) text += "place=" + std::to_string(place) + "\n";
    if (placed || digests.pages.empty())
        if (!digests.sealRect.empty()) text += "seal=" + digests.sealRect + "\n";
    return text;
}

bool SealDrawing::ParseStoredText(std::string_view text, SealDrawingDigests* digests) {
    *digests = {};
    size_t pos = 0;
    bool first = true;
    bool placed = false;
    // By the character's class, not by a search of the set of digits for
    // every character: a seal over a thousand pages stores some sixty
    // thousand of them, and every seal of a document is read.
    auto hex = [](std::string_view v) {
        if (v.size() != 64) return false;
        bool ok = true;
        for (char c : v) ok &= (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        return ok;
    };
    // One line a page digest and one a place, some seventy bytes each.
    digests->pages.reserve(std::min(text.size() / 70, kMaxListedPages));
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != kVersion && line != kPlacedVersion) return false;
            placed = line == kPlacedVersion;
            first = false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "place" && placed) {
            size_t place = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), place);
            if (value.empty() || value.size() > 12 || r.ec != std::errc() ||
                r.ptr != value.data() + value.size())
                return false;
            digests->places.push_back(place);
            continue;
        }
        if (name == "seal" && placed && digests->sealRect.empty()) {
            // Four numbers, as StoredText writes them.
            const char* p = value.data();
            const char* const last = value.data() + value.size();
            for (int i = 0; i < 4; ++i) {
                if (i > 0 && (p == last || *p++ != ' ')) return false;
                double v = 0;
                const auto r = std::from_chars(p, last, v, std::chars_format::fixed);
                if (r.ec != std::errc() || !std::isfinite(v)) return false;
                p = r.ptr;
            }
            if (p != last || value.size() > 128) return false;
            digests->sealRect = value;
            continue;
        }
        if (!hex(value)) return false;
        if (name == "drawing")
            digests->drawing = value;
        else if (name == "actions")
            digests->actions = value;
        else if (name == "document")
            digests->document = value;
        else if (name == "page")
            digests->pages.emplace_back(value);
        else
            return false;
    }
    if (!digests->places.empty() && digests->places.size() != digests->pages.size()) return false;
    return !first && digests->ok();
}

}  // namespace quillon
