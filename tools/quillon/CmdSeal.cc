// `quillon seal picture KEY_OR_FILE OUT.png [--date FORMAT_INDEX] [--size W H]
// [--gray] [--watermark TEXT]`: the picture a seal would place, from the
// first seal of a key folder, a picture file or an http(s) address: scaled,
// with its print watermark, with the date stamp in one of the date formats,
// grayed as a placed seal is grayed.
//
// `quillon seal place IN OUT --key DIR --pin PIN --item N --page P --at X Y
// [--anchor A] [--protect PAGES] [--straddle | --barcode TEXT | --postil
// PICTURE] [--password P]`: prepares seal N (0-based) of the key in DIR,
// places it on page P with the point (X, Y) at its anchor (0 its middle),
// protecting the listed pages ("1-3,5"; the whole document without
// --protect), and saves the document to OUT as an incremental update. With --straddle the seal is
// cut into slices against the page edges from page 1 on, at height Y, as the straddle settings say.
// --barcode places a QR code of TEXT (with the key's first seal's names)
// instead of a seal picture; --postil places a picture file as a postil,
// which needs no key and has no record. Prints the seal's number, rectangle
// and fingerprint.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/place/Printmarkunit.h"
#include "seals/record/SealInfo.h"
#include "session/DocumentSession.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"
#include "tools/quillon/SessionSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {

namespace {

constexpr int kDefaultWatermarkBrightness = 30;

bool isWebAddress(const std::string& name) {
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0;
}

// The picture of the first seal of the key at folder; empty when there is
// none.
std::string keyPicture(const std::string& folder) {
    SealKitOptions options;
    options.keyLocation = folder;
    FolderKeyEngine engine(options);
    int count = 0;
    SealKeyItem item;
    if (engine.OpenKey(true) != 0 || !engine.ItemCount(&count) || count < 1 ||
        !engine.GetItem(0, &item))
        return {};
    return engine.Picture(item.pictureRef);
}

struct PictureRequest {
    std::string source, out;
    bool dated = false, gray = false, sized = false, watermarked = false;
    int dateFormat = 0, width = 0, height = 0;
    std::string watermark;
};

constexpr Option kPictureOptions[] = {
    {"--date", "FORMAT_INDEX", "today's date stamped in that format of the date list (0 to 15)"},
    {"--size", "W H", "scaled to W x H pixels"},
    {"--gray", "", "grayed as a placed seal is"},
    {"--watermark", "TEXT", "with the print watermark TEXT"},
};
constexpr CommandSyntax kPicture{"seal picture", "KEY_OR_FILE OUT.png", kPictureOptions,
                                 "the picture a seal would place (the first seal of a key "
                                 "folder, a picture file or an http(s) address)"};

bool parse(const std::vector<std::string>& args, PictureRequest* r) {
    CommandLine line;
    if (!line.parse(kPicture, args)) return false;
    r->dated = line.has("--date");
    if (r->dated && !parseInt(line.value("--date"), &r->dateFormat)) return false;
    r->sized = line.has("--size");
    if (r->sized) {
        const std::vector<std::string>& size = line.args("--size");
        if (!parseInt(size[0], &r->width) || !parseInt(size[1], &r->height) || r->width < 1 ||
            r->height < 1 || r->width > kMaxSealPictureSide || r->height > kMaxSealPictureSide)
            return false;
    }
    r->gray = line.has("--gray");
    r->watermarked = line.has("--watermark");
    r->watermark = line.value("--watermark");
    r->source = line.words()[0];
    r->out = line.words()[1];
    return true;
}

int runSealPicture(const std::vector<std::string>& args) {
    PictureRequest r;
    if (!parse(args, &r)) return usageError(kPicture);
    auto seal = std::make_unique<TSignature>(nullptr, nullptr);
    const bool loaded = isWebAddress(r.source) ? seal->LoadSealImage(Utf8ToWide(r.source), true)
                        : std::filesystem::is_directory(r.source)
                            ? seal->LoadSealImageData(keyPicture(r.source))
                            : seal->LoadSealImage(Utf8ToWide(r.source), false);
    if (!loaded) {
        std::fprintf(stderr, "quillon seal picture: no usable seal picture in %s\n",
                     r.source.c_str());
        return 1;
    }
    Picture picture = *seal->sealPicture();
    std::printf("picture: %dx%d pixels, %.2fx%.2f points\n", picture.width(), picture.height(),
                seal->record().Width, seal->record().Height);
    if (r.sized) picture = picture.scaled(r.width, r.height);
    // Text needs the graphics library's application object.
    if ((r.watermarked || r.dated) && !ensureToolGuiApplication()) {
        std::fprintf(stderr, "quillon seal picture: cannot draw text\n");
        return 1;
    }
    if (r.watermarked) {
        const int brightness = ResGetSettingInt(u"PrnWMBright", kDefaultWatermarkBrightness);
        if (!WaterMarkBitmapByText(&picture, Utf8ToWide(r.watermark), brightness, 0)) {
            std::fprintf(stderr, "quillon seal picture: the watermark text is empty\n");
            return 2;
        }
    }
    if (r.dated) {
        TSignature::Options options = seal->options();
        options.DateCheck = 1;
        options.DateFmt = r.dateFormat;
        seal->SetOptions(options);
        SealInfo record = seal->record();
        record.ratio = 1;
        seal->SetRecord(record);
        std::printf("date: %s\n", WideToUtf8(StampSealDate(*seal, &picture)).c_str());
    }
    if (r.gray) GraySealPicture(&picture);

    std::string png;
    if (!picture.encodePng(&png) || !writeFileAtomically(r.out, png)) {
        std::fprintf(stderr, "quillon seal picture: cannot write %s\n", r.out.c_str());
        return 1;
    }
    std::printf("written: %dx%d pixels\n", picture.width(), picture.height());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The language table while it is held: the texts a seal's record is made
// of come from it.
struct LanguageTable {
    LanguageTable() { ResAddRef(); }
    ~LanguageTable() { ResRelease(); }
    LanguageTable(const LanguageTable&) = delete;
    LanguageTable& operator=(const LanguageTable&) = delete;
};

struct PlaceRequest {
    std::string in, out, key, pin, protect, barcode, postil;
    int item = -1, page = 0, anchor = 0;
    double x = 0, y = 0;
    bool straddle = false;
};

constexpr Option kPlaceOptions[] = {
    {"--key", "DIR", "the seal key's folder (not for --postil)"},
    {"--pin", "PIN", "the key's PIN"},
    {"--item", "N", "the key's seal to place, from 0 (not for --barcode or --postil)"},
    {"--page", "P", "the page", Option::kRequired},
    {"--at", "X Y", "the point the seal's anchor is placed at", Option::kRequired},
    {"--anchor", "A", "0 the seal's middle (the default), 3 its lower-left corner, ... up to 8"},
    {"--protect", "PAGES", "the pages protected (\"1-3,5\"; the whole document by default)"},
    {"--straddle", "", "slices against the page edges from page 1 on, at height Y"},
    {"--barcode", "TEXT", "a QR code of TEXT instead of seal N", Option::kOr},
    {"--postil", "PICTURE", "a picture centred on X Y, without key or record", Option::kOr},
    kPasswordOption,
};
constexpr CommandSyntax kPlace{
    "seal place", "IN OUT", kPlaceOptions,
    "places seal N of a key on a page (--straddle: in slices against the page edges from page 1 "
    "on; --barcode: a QR code of TEXT instead of seal N; --postil: a picture without key or "
    "record) and saves incrementally"};

// Null when the request is whole; else what is wrong with it.
const char* parsePlace(const CommandLine& line, PlaceRequest* r) {
    r->key = line.value("--key");
    r->pin = line.value("--pin");
    if (line.has("--item") && (!parseInt(line.value("--item"), &r->item) || r->item < 0))
        return "--item N is a seal's number, from 0";
    if (!parseInt(line.value("--page"), &r->page) || r->page < 1)
        return "--page P is a page number, from 1";
    if (line.has("--anchor") &&
        (!parseInt(line.value("--anchor"), &r->anchor) || r->anchor < 0 || r->anchor > 8))
        return "--anchor A is 0 to 8";
    const std::vector<std::string>& at = line.args("--at");
    if (!parseDouble(at[0], &r->x) || !parseDouble(at[1], &r->y))
        return "--at X Y are two numbers";
    r->protect = line.value("--protect");
    r->straddle = line.has("--straddle");
    r->barcode = line.value("--barcode");
    r->postil = line.value("--postil");
    if (line.has("--barcode") && r->barcode.empty()) return "--barcode needs a text";
    if (line.has("--postil") && r->postil.empty()) return "--postil needs a picture";
    // A postil is a picture alone; a barcode seal is drawn from its text
    // with the key's first seal's names.
    if (r->postil.empty() && r->key.empty()) return "a seal needs its key: --key DIR";
    if (r->postil.empty() && r->barcode.empty() && r->item < 0)
        return "which of the key's seals: --item N";
    r->in = line.words()[0];
    r->out = line.words()[1];
    return nullptr;
}

// --postil: the picture, at its own size, centred on the point.
int placePostil(SessionInput& input, TSignature& seal, const PlaceRequest& r) {
    if (!seal.LoadSealImage(Utf8ToWide(r.postil), false)) {
        std::fprintf(stderr, "quillon seal place: no usable picture in %s\n", r.postil.c_str());
        return 2;
    }
    if (int result = input.session().placePostil(r.page, r.x, r.y))
        return sealRefused("seal place", "the seal was not placed", result);
    if (int saved = input.save("seal place", r.out, false)) return saved;
    Annots* annots = input.doc()->getCatalog()->getPage(r.page)->getAnnots();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annots->getAnnot(annots->getNumAnnots() - 1)->getRect(&x1, &y1, &x2, &y2);
    std::printf("postil: %dx%d pixels\nrect: %.2f %.2f %.2f %.2f\n", seal.record().actWidth,
                seal.record().actHeight, x1, y1, x2, y2);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealPlace(const std::vector<std::string>& args) {
    CommandLine line;
    PlaceRequest r;
    if (!line.parse(kPlace, args)) {
        // A key named without its seal misses that as well.
        if (line.why().find("--item") == std::string::npos && line.has("--key") &&
            !line.has("--item") && !line.has("--barcode") && !line.has("--postil"))
            std::fprintf(stderr, "quillon seal place: which of the key's seals: --item N\n");
        return usageError(kPlace, line);
    }
    if (const char* wrong = parsePlace(line, &r)) {
        std::fprintf(stderr, "quillon seal place: %s\n", wrong);
        return usageError(kPlace);
    }
    SessionInput input;
    input.takePassword(line);
    if (!input.open("seal place", r.in, r.postil.empty() ? r.key : std::string())) return 1;
    PDFDoc* doc = input.doc();
    std::vector<int> pages;
    if (!r.protect.empty() &&
        !protectedPageList("seal place", r.protect, doc->getCatalog()->getNumPages(), &pages))
        return 2;
    if (r.page > doc->getCatalog()->getNumPages()) {
        std::fprintf(stderr, "quillon seal place: %s has no page %d\n", r.in.c_str(), r.page);
        return 2;
    }
    // The date stamp is drawn as text.
    if (!ensureToolGuiApplication()) {
        std::fprintf(stderr, "quillon seal place: cannot draw the seal picture\n");
        return 1;
    }
    TSignature* seal = &input.seals();
    if (!r.postil.empty()) return placePostil(input, *seal, r);
    std::vector<KeySealEntry> list;
    int result = seal->ListKeySeals(list, 0);
    if (!r.barcode.empty() && seal->imageComponent()) seal->imageComponent()->SetText(r.barcode);
    const int choice = r.barcode.empty() ? r.item : kSealChoiceBarcode;
    if (result == 0) {
        // A barcode seal is named by its language text. Only preparing
        // holds the table: the seal object's options and placing are read
        // without it, as before.
        LanguageTable texts;
        result = seal->PrepareSealOnPages(doc, choice, r.straddle ? 1 : 0, pages, 0,
                                          Utf8ToWide(r.pin));
    }
    if (result == 0) result = input.session().placeSeal(r.page, r.x, r.y, r.anchor);
    if (result != 0) return sealRefused("seal place", "the seal was not placed", result);
    if (int saved = input.save("seal place", r.out, false)) return saved;
    const SealInfo& record = seal->record();
    // The seal's annotation (a straddle seal's parent, on page 1) is the
    // last one its page got.
    Annots* annots = doc->getCatalog()->getPage(r.straddle ? 1 : r.page)->getAnnots();
    Annot* annot = annots->getAnnot(annots->getNumAnnots() - 1);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annot->getRect(&x1, &y1, &x2, &y2);
    std::printf("seal: #%d %s\nrect: %.2f %.2f %.2f %.2f\nfingerprint: %s\n", record.sealIndex,
                WideToUtf8(AnsiToWide(record.KeyName)).c_str(), x1, y1, x2, y2,
                record.strMd5.c_str());
    if (r.straddle)
        std::printf("parts: %d\n", 1 + annot->getDict()->dictGet("ChildList")->arrayLength() / 2);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand kPictureCommand(kPicture, runSealPicture);
const QuillonCommand kPlaceCommand(kPlace, runSealPlace);

}  // namespace
}  // namespace quillon::tool
