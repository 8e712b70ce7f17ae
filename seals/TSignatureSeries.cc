// Where seals go when the host asks for them: positions found by searching
// the document's text or given as coordinates, a series of seals placed on
// those positions in one call, and moving a placed seal.
//
// Every number here comes from the host: page numbers, page lists and
// coordinates are bounded and checked before they reach a page or a loop.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/Geometry.h"
#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealTexts.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// The seal annotation's record of its moves, and the signature streams a
// move signs anew.
constexpr const char* kMovesKey = "QuillonMoves";
constexpr const char* kMovedSignatureKeys[] = {"certSignMsg", "certContext", "certSignMsg6"};

// One entry of the moves record: [[old rectangle] [new rectangle] (D:time)],
// the time in UTC.
Object* moveEntry(XRef* xref, const std::array<double, 4>& from, const double* to) {
    Object* entry = Object::makeArray(nullptr, false, xref);
    for (const double* rect : {from.data(), to}) {
        Object* array = Object::makeArray(nullptr, false, xref);
        for (int i = 0; i < 4; ++i) array->arrayInsert(Object::makeReal(nullptr, rect[i]));
        entry->arrayInsert(array);
    }
    const std::time_t now = std::time(nullptr);
    char text[32] = "D:19700101000000Z";
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", utc);
    entry->arrayInsert(Object::makeString(nullptr, new GString(text)));
    return entry;
}

// A coordinate given by the host is at most this large (points, or
// percent); a longer run of digits is no position on any page.
constexpr long kMaxCoordinate = 1000000;

// Rotation in 0..359.
int normalRotation(int r) {
    return ((r % 360) + 360) % 360;
}

// A point given as the page is shown (x to the right, y up, after the
// page's rotation) in the page's own space. The shown page is the media box
// turned clockwise by r: W by H for 0 and 180, H by W for 90 and 270.
void shownToPage(int r, double W, double H, double u, double v, double* x, double* y) {
    switch (r) {
        case 90:
            *x = W - v, *y = u;
            break;
        case 180:
            *x = W - u, *y = H - v;
            break;
        case 270:
            // The page's height, not its width: the shown page is H wide.
            *x = v, *y = H - u;
            break;
        default:
            *x = u, *y = v;
            break;
    }
}

// A run of decimal digits from text[*i] on (0 when there is none); a run
// beyond kMaxCoordinate reads as kMaxCoordinate + 1.
long digitRun(const std::u16string& text, size_t* i) {
    long value = 0;
    for (; *i < text.size() && text[*i] >= u'0' && text[*i] <= u'9'; ++*i) {
        if (value <= kMaxCoordinate) value = value * 10 + (text[*i] - u'0');
    }
    return std::min(value, kMaxCoordinate + 1);
}

// The host's coordinate text: the digits at its start, then the next run
// of digits after whatever comes between. No sign and no fraction.
void coordinates(const std::u16string& text, long* X, long* Y) {
    size_t i = 0;
    *X = digitRun(text, &i);
    while (i < text.size() && !(text[i] >= u'0' && text[i] <= u'9')) ++i;
    *Y = digitRun(text, &i);
}

// "%d@%f@%f", written the same whatever the locale.
std::string positionEntry(int page, double x, double y) {
    char text[96];
    char* end = text + sizeof text;
    char* p = std::to_chars(text, end, page).ptr;
    *p++ = '@';
    p = std::to_chars(p, end, x, std::chars_format::fixed, 6).ptr;
    *p++ = '@';
    p = std::to_chars(p, end, y, std::chars_format::fixed, 6).ptr;
    return std::string(text, p);
}

// The pieces of a page-list text: separated by "," and by blanks and
// control characters; empty pieces are dropped.
std::vector<std::string> pageListPieces(const std::u16string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char16_t c : text) {
        if (c == u',' || c <= u' ') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            // Only digits and the hyphen mean something in a page list.
            piece.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// A whole piece read as a page number; false when it is not one.
bool pageNumber(std::string_view text, long* n) {
    if (text.empty() || text.size() > 18) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *n);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int TSignature::FindSealPositions(PDFDoc* document, int firstPage,
                                  std::vector<std::string>& positions, const std::u16string& text,
                                  int mode, int lastPage) {
    if (!document || !document->isOk()) return -1;
    const int count = document->getNumPages();
    if (firstPage < 1 || firstPage > count) return kTextBadPage;
    bool badPage = false;

    if (mode == 0 || mode == 3 || mode == 4 || mode == 5) {
        if (text.empty() || text.size() > kMaxSearchText) return -1;
        // The search finds the text in the page's own space (its layout
        // undoes the page's rotation), so a hit's centre is already where
        // a seal over it goes.
        const bool forward = mode == 0 || mode == 5;
        const bool every = mode == 4 || mode == 5;
        int page = firstPage;
        for (bool first = true; positions.size() < kMaxSealPositions; first = false) {
            DoubleRect hit;
            page = document->findText(text.c_str(), first, page, false, forward, &hit, nullptr);
            if (page == 0) break;
            positions.push_back(positionEntry(page, hit.x + hit.w / 2, hit.y + hit.h / 2));
            if (!every) break;
        }
    } else if (mode == 1 || mode == 2) {
        long X = 0, Y = 0;
        coordinates(text, &X, &Y);
        const int last = lastPage == -1 ? firstPage : lastPage;
        if (last < firstPage || last > count) {
            badPage = true;
        } else {
            for (int i = firstPage; i <= last; ++i) {
                Page* page = document->getPage(i);
                if (!page) continue;
                const double W = page->getMediaWidth(), H = page->getMediaHeight();
                const int r = normalRotation(page->getRotate());
                const bool turned = r == 90 || r == 270;
                // Percentages are of the page as it is shown, so that 50,50
                // is its centre however it is turned.
                const double shownW = turned ? H : W, shownH = turned ? W : H;
                const double u = mode == 2 ? X * shownW / 100 : X;
                const double v = mode == 2 ? Y * shownH / 100 : Y;
                double x = 0, y = 0;
                shownToPage(r, W, H, u, v, &x, &y);
                if (x < 0 || x > W || y < 0 || y > H) continue;
                positions.push_back(positionEntry(i, x, y));
            }
        }
    }
    if (positions.empty()) return badPage ? kTextBadPage : -1;
    return badPage ? kTextBadPage : 0;
}

bool TSignature::ParseSealPosition(const std::string& entry, int* page, double* x, double* y) {
    const char* p = entry.data();
    const char* end = p + entry.size();
    auto field = [&](auto* out) {
        auto [next, ec] = std::from_chars(p, end, *out);
        if (ec != std::errc()) return false;
        p = next;
        return true;
    };
    if (!field(page) || p == end || *p++ != '@' || !field(x) || p == end || *p++ != '@' ||
        !field(y))
        return false;
    return std::isfinite(*x) && std::isfinite(*y);
}

int TSignature::SeriesPageNumbers(PDFDoc* document, const std::u16string& pageList,
                                  std::vector<int>* pages) {
    pages->clear();
    if (!document || pageList.size() > kMaxPageListText) return -1;
    const long count = document->getNumPages();
    auto add = [&](long n) {
        if (n >= 1 && n <= count) pages->push_back(static_cast<int>(n));
    };
    for (const std::string& piece : pageListPieces(pageList)) {
        long a = 0, b = 0;
        const size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            if (pageNumber(piece, &a)) add(a);
        } else if (pageNumber(std::string_view(piece).substr(0, dash), &a) &&
                   pageNumber(std::string_view(piece).substr(dash + 1), &b)) {
            // Only the pages that exist are walked, however wide the range.
            const long lo = std::max(std::min(a, b), 1L), hi = std::min(std::max(a, b), count);
            for (long n = lo; n <= hi; ++n) add(n);
        }
    }
    return 0;
}

int TSignature::SeriesPageIds(PDFDoc* document, const std::u16string& pageList, std::string* ids) {
    ids->clear();
    std::vector<int> pages;
    if (SeriesPageNumbers(document, pageList, &pages) != 0) return -1;
    // The IDs listed are the ones the seal will record: the pages get them.
    NamePages(document);
    const std::vector<PageDigest>& list = PageDigestList(document);
    for (int n : pages) {
        if (static_cast<size_t>(n) >= list.size()) continue;  // the list ends with ALLSEAL
        *ids += list[static_cast<size_t>(n - 1)].name;
        *ids += '$';
        if (ids->size() > SealInfo::kMaxIdsText) return -1;
    }
    return 0;
}

int TSignature::SeriesSignature(PDFDoc* document, int choice, int anchor,
                                const std::u16string& pageList, const std::u16string& positionText,
                                int mode, int lastPage, int firstPage,
                                const std::u16string& password) {
    if (!document) return -1;
    // The pages by their numbers: they are named only once the seal can no
    // longer be refused, so a series refused (a wrong PIN, no position)
    // leaves the document as it was.
    std::vector<int> pages;
    if (SeriesPageNumbers(document, pageList, &pages) != 0) return -1;
    std::vector<std::string> positions;
    int result = FindSealPositions(document, firstPage, positions, positionText, mode, lastPage);
    if (result == 0) {
        std::vector<KeySealEntry> keySeals;
        result = ListKeySeals(keySeals, 0);
    }
    if (result == 0) result = PrepareSealOnPages(document, choice, 0, pages, 0, password);
    if (result == 0) {
        for (const std::string& entry : positions) {
            int page = 0;
            double x = 0, y = 0;
            if (!ParseSealPosition(entry, &page, &x, &y)) continue;
            result = PlaceSeal(document, page, anchor, 1, x, y);
            if (result != 0) break;
        }
    }
    if (FViewer) FViewer->RequestRepaint(false);
    return result;
}

int TSignature::MoveSeal(PDFDoc* document, int number, const std::u16string& positionText, int mode,
                         const std::u16string& password) {
    if (!document) return -1;
    const int count = GetSealCount(document);
    if (number < 1 || number > count) return kTextNoSuchSeal;
    Annot* annotation = SealListAnnot(document, static_cast<size_t>(number - 1));
    if (!annotation) return kTextNoSuchSeal;
    const int pageNum = annotation->getPageNum();
    std::vector<std::string> positions;
    FindSealPositions(document, pageNum, positions, positionText, mode, pageNum);
    int page = 0;
    double x = 0, y = 0;
    if (positions.empty() || !ParseSealPosition(positions.front(), &page, &x, &y)) return -1;
    const bool read = ReadSealInfo(document, annotation, true);
    if (read) {
        if (int result = VerifyPin(password, true, false)) return result;
    }
    const bool wasSigned = read && FSealInfo.bCertSign != 0;
    Object* dict = annotation->getDict();
    XRef* xref = document->getXRef();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annotation->getRect(&x1, &y1, &x2, &y2);
    const double w = x2 - x1, h = y2 - y1;
    const double to[4] = {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    annotation->setRect(to[0], to[1], to[2], to[3]);

    // The move is recorded in the annotation, so that checking the seal
    // against the revision that placed it tells this move from tampering:
    // one entry [old rectangle, new rectangle, time] per move.
    Object* moves = dict->dictGet(kMovesKey);
    const bool newList = !moves->isArray();
    if (newList) moves = dict->dictSet(kMovesKey, Object::makeArray(nullptr, false, xref));
    if (moves) moves->arrayInsert(moveEntry(xref, {x1, y1, x2, y2}, to));

    if (wasSigned) {
        // The old signature was made for the seal where it was: it goes, and
        // the seal is signed again where it is now. A seal that cannot be
        // signed again is put back as it was, signature and all.
        std::vector<std::pair<const char*, Retained<Object>>> kept;
        for (const char* key : kMovedSignatureKeys) {
            ObjSlot stream;
            dict->dictGet(key, stream.out());
            if (stream->isStream() && stream->isIndirect())
                kept.emplace_back(key, Retained<Object>(stream.get()));
            dict->dictRemove(key);
        }
        ReadSealInfo(document, annotation, false);
        FSealInfo.bCertSign = 0;
        WriteSealInfo(document, annotation);
        if (int result = DigitalSign(document, annotation, &password)) {
            for (const char* key : kMovedSignatureKeys) dict->dictRemove(key);
            for (auto& [key, stream] : kept) dict->dictSet(key, stream.get());
            annotation->setRect(x1, y1, x2, y2);
            if (newList)
                dict->dictRemove(kMovesKey);
            else if (moves)
                moves->arrayRemoveAt(moves->arrayLength() - 1);
            ReadSealInfo(document, annotation, false);
            FSealInfo.bCertSign = 1;
            WriteSealInfo(document, annotation);
            return result;
        }
    }
    if (Page* p = annotation->getPage()) p->notifyChanged();
    if (FViewer) FViewer->RequestRepaint(false);
    return 0;
}

}  // namespace quillon
