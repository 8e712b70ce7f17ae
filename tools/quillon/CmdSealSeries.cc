// `quillon seal series IN OUT --key DIR --pin PIN --item N --pages FIRST[-LAST]
// (--at X Y | --percent X Y | --find TEXT [--mode 0|3|4|5])
// [--protect PAGES] [--anchor A] [--password P]`: places seal N of the key
// on every position found on those pages: the point (X, Y) in points or in
// percent of each page as it is shown, or the hits of a text (every hit
// forwards unless --mode says otherwise), protecting the listed pages (the
// whole document without --protect); saved as an incremental update.
//
// `quillon seal move IN OUT --key DIR --pin PIN --index N (--at X Y |
// --percent X Y | --find TEXT) [--password P]`: moves seal N (from 0) so that
// it is centred on the position found on its own page, the same size.

#include <cstdio>
#include <string>
#include <vector>

#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/GuiApplication.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"

namespace quillon::tool {

namespace {

struct SeriesRequest {
    std::vector<std::string> names;
    std::string key, pin, protect, text;
    int item = -1, index = -1, first = 0, last = -1, mode = -1, anchor = 0;
};

// A coordinate for the position text: whole non-negative numbers only.
bool coordinate(const std::string& text, std::string* out) {
    int value = 0;
    if (!parseInt(text, &value) || value < 0) return false;
    *out += std::to_string(value);
    return true;
}

bool parseSeries(const std::vector<std::string>& args, SeriesRequest* r) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t left = args.size() - i - 1;
        if (a == "--key" && left >= 1) {
            r->key = args[++i];
        } else if (a == "--pin" && left >= 1) {
            r->pin = args[++i];
        } else if (a == "--item" && left >= 1) {
            if (!parseInt(args[++i], &r->item) || r->item < 0) return false;
        } else if (a == "--index" && left >= 1) {
            if (!parseInt(args[++i], &r->index) || r->index < 0) return false;
        } else if (a == "--anchor" && left >= 1) {
            if (!parseInt(args[++i], &r->anchor) || r->anchor < 0 || r->anchor > 8) return false;
        } else if (a == "--pages" && left >= 1) {
            if (!parseRange(args[++i], &r->first, &r->last)) return false;
        } else if (a == "--protect" && left >= 1) {
            r->protect = args[++i];
        } else if ((a == "--at" || a == "--percent") && left >= 2 && r->mode < 0) {
            r->mode = a == "--at" ? 1 : 2;
            if (!coordinate(args[i + 1], &r->text)) return false;
            r->text += ",";
            if (!coordinate(args[i + 2], &r->text)) return false;
            i += 2;
        } else if (a == "--find" && left >= 1 && r->text.empty()) {
            r->text = args[++i];
            if (r->text.empty()) return false;
            if (r->mode < 0) r->mode = 5;
        } else if (a == "--mode" && left >= 1) {
            int mode = 0;
            if (!parseInt(args[++i], &mode) || (mode != 0 && mode != 3 && mode != 4 && mode != 5))
                return false;
            r->mode = mode;
        } else if (!a.empty() && a[0] != '-') {
            r->names.push_back(a);
        } else {
            return false;
        }
    }
    return r->names.size() == 2 && !r->key.empty() && r->mode >= 0 && !r->text.empty();
}

}  // namespace

int runSealSeries(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    SeriesRequest r;
    if (!input.takePassword(args, &rest) || !parseSeries(rest, &r) || r.item < 0 || r.first < 1)
        return usageError("seal");
    if (!input.open("seal series", r.names[0])) return 1;
    // The date stamp is drawn as text.
    if (!ensureGuiApplication()) {
        std::fprintf(stderr, "quillon seal series: cannot draw the seal picture\n");
        return 1;
    }
    auto seal = sealObjectFor(r.key);
    const int before = seal->GetSealCount(input.doc());
    const int result =
        seal->SeriesSignature(input.doc(), r.item, r.anchor, Utf8ToWide(r.protect),
                              Utf8ToWide(r.text), r.mode, r.last, r.first, Utf8ToWide(r.pin));
    if (result != 0) return sealRefused("seal series", "the seals were not placed", result);
    if (int saved = input.save("seal series", r.names[1], false)) return saved;
    std::printf("placed: %d seals\nfingerprint: %s\n", seal->sealNum - before,
                seal->FSealInfo.strMd5.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealMove(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    SeriesRequest r;
    if (!input.takePassword(args, &rest) || !parseSeries(rest, &r) || r.index < 0)
        return usageError("seal");
    if (!input.open("seal move", r.names[0])) return 1;
    auto seal = sealObjectFor(r.key);
    const int result =
        seal->MoveSeal(input.doc(), r.index + 1, Utf8ToWide(r.text), r.mode, Utf8ToWide(r.pin));
    if (result != 0) return sealRefused("seal move", "the seal was not moved", result);
    if (int saved = input.save("seal move", r.names[1], false)) return saved;
    std::printf("moved: #%d\n", r.index);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quillon::tool
