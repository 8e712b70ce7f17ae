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
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"
#include "tools/quillon/SessionSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {

namespace {

struct SeriesRequest {
    std::string key, pin, protect, text;
    int item = -1, index = -1, first = 0, last = -1, mode = -1, anchor = 0;
};

// The options that say where, shared by both commands.
constexpr Option kAt{"--at", "X Y", "a point (whole points) as the page is shown",
                     Option::kRequired};
constexpr Option kPercent{"--percent", "X Y", "a point in percent of the page as it is shown",
                          Option::kOr};
constexpr Option kFind{"--find", "TEXT", "the hits of TEXT", Option::kOr};

constexpr Option kSeriesOptions[] = {
    {"--key", "DIR", "the seal key's folder", Option::kRequired},
    {"--pin", "PIN", "the key's PIN", Option::kRequired},
    {"--item", "N", "the key's seal to place, from 0", Option::kRequired},
    {"--pages", "FIRST[-LAST]", "the pages searched", Option::kRequired},
    kAt,
    kPercent,
    kFind,
    {"--mode", "0|3|4|5", "5 every hit forwards (the default), 0 the first, 3 and 4 backwards",
     Option::kWithPrevious},
    {"--protect", "PAGES", "the pages protected (\"1-3,5\"; the whole document by default)"},
    {"--anchor", "A", "0 the seal's middle (the default), 3 its lower-left corner, ... up to 8"},
    kPasswordOption,
};
constexpr CommandSyntax kSeries{"seal series", "IN OUT", kSeriesOptions,
                                "places seal N on every position found on those pages"};

constexpr Option kMoveOptions[] = {
    {"--key", "DIR", "the folder of the key that placed the seal", Option::kRequired},
    {"--pin", "PIN", "the key's PIN", Option::kRequired},
    {"--index", "N", "the seal, from 0", Option::kRequired},
    kAt,
    kPercent,
    kFind,
    kPasswordOption,
};
constexpr CommandSyntax kMove{"seal move", "IN OUT", kMoveOptions,
                              "centres seal N (from 0) on the position found on its page"};

// A coordinate for the position text: whole non-negative numbers only.
bool coordinate(const std::string& text, std::string* out) {
    int value = 0;
    if (!parseInt(text, &value) || value < 0) return false;
    *out += std::to_string(value);
    return true;
}

// What both commands take: the key and where to go (one of --at, --percent
// and --find, which the table makes sure of).
bool parsePosition(const CommandLine& line, SeriesRequest* r) {
    r->key = line.value("--key");
    r->pin = line.value("--pin");
    if (line.has("--find")) {
        r->text = line.value("--find");
        r->mode = 5;
        return !r->text.empty();
    }
    const char* point = line.has("--at") ? "--at" : "--percent";
    r->mode = line.has("--at") ? 1 : 2;
    const std::vector<std::string>& xy = line.args(point);
    if (!coordinate(xy[0], &r->text)) return false;
    r->text += ",";
    return coordinate(xy[1], &r->text);
}

bool parseSeries(const CommandLine& line, SeriesRequest* r) {
    if (!parsePosition(line, r)) return false;
    if (!parseInt(line.value("--item"), &r->item) || r->item < 0) return false;
    if (!parseRange(line.value("--pages"), &r->first, &r->last)) return false;
    if (line.has("--anchor") &&
        (!parseInt(line.value("--anchor"), &r->anchor) || r->anchor < 0 || r->anchor > 8))
        return false;
    r->protect = line.value("--protect");
    if (line.has("--mode")) {
        int mode = 0;
        if (!parseInt(line.value("--mode"), &mode) ||
            (mode != 0 && mode != 3 && mode != 4 && mode != 5))
            return false;
        r->mode = mode;
    }
    return !r->key.empty() && r->first >= 1;
}

int runSealSeries(const std::vector<std::string>& args) {
    CommandLine line;
    SeriesRequest r;
    if (!line.parse(kSeries, args) || !parseSeries(line, &r)) return usageError(kSeries, line);
    const std::string& in = line.words()[0];
    const std::string& out = line.words()[1];
    SessionInput input;
    input.takePassword(line);
    if (!input.open("seal series", in, r.key)) return 1;
    // The date stamp is drawn as text.
    if (!ensureToolGuiApplication()) {
        std::fprintf(stderr, "quillon seal series: cannot draw the seal picture\n");
        return 1;
    }
    std::vector<int> pages;
    if (!r.protect.empty() &&
        !protectedPageList("seal series", r.protect, input.doc()->getNumPages(), &pages))
        return 2;
    TSignature* seal = &input.seals();
    const int before = seal->GetSealCount(input.doc());
    const int result =
        seal->SeriesSignature(input.doc(), r.item, r.anchor, Utf8ToWide(r.protect),
                              Utf8ToWide(r.text), r.mode, r.last, r.first, Utf8ToWide(r.pin));
    if (result != 0) return sealRefused("seal series", "the seals were not placed", result);
    if (int saved = input.save("seal series", out, false)) return saved;
    std::printf("placed: %d seals\nfingerprint: %s\n", seal->docCounters().sealNum - before,
                seal->record().strMd5.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealMove(const std::vector<std::string>& args) {
    CommandLine line;
    SeriesRequest r;
    if (!line.parse(kMove, args) || !parsePosition(line, &r) ||
        !parseInt(line.value("--index"), &r.index) || r.index < 0 || r.key.empty())
        return usageError(kMove);
    const std::string& in = line.words()[0];
    const std::string& out = line.words()[1];
    SessionInput input;
    input.takePassword(line);
    if (!input.open("seal move", in, r.key)) return 1;
    TSignature* seal = &input.seals();
    const int result =
        seal->MoveSeal(input.doc(), r.index + 1, Utf8ToWide(r.text), r.mode, Utf8ToWide(r.pin));
    if (result != 0) return sealRefused("seal move", "the seal was not moved", result);
    if (int saved = input.save("seal move", out, false)) return saved;
    std::printf("moved: #%d\n", r.index);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand kSeriesCommand(kSeries, runSealSeries);
const QuillonCommand kMoveCommand(kMove, runSealMove);

}  // namespace
}  // namespace quillon::tool
