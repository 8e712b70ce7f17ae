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
#include "seals/Printmarkunit.h"
#include "seals/SealInfo.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"

namespace quillon::tool {

// Reading, verifying and deleting seals (CmdSealList.cc, CmdSealDelete.cc).
int runSealList(const std::vector<std::string>& args);
int runSealVerify(const std::vector<std::string>& args);
int runSealDelete(const std::vector<std::string>& args);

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

bool parse(const std::vector<std::string>& args, PictureRequest* r) {
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t left = args.size() - i - 1;
        if (a == "--date" && left >= 1) {
            r->dated = true;
            if (!parseInt(args[++i], &r->dateFormat)) return false;
        } else if (a == "--size" && left >= 2) {
            r->sized = true;
            if (!parseInt(args[i + 1], &r->width) || !parseInt(args[i + 2], &r->height) ||
                r->width < 1 || r->height < 1 || r->width > kMaxSealPictureSide ||
                r->height > kMaxSealPictureSide)
                return false;
            i += 2;
        } else if (a == "--gray") {
            r->gray = true;
        } else if (a == "--watermark" && left >= 1) {
            r->watermarked = true;
            r->watermark = args[++i];
        } else if (!a.empty() && a[0] != '-') {
            names.push_back(a);
        } else {
            return false;
        }
    }
    if (names.size() != 2) return false;
    r->source = names[0];
    r->out = names[1];
    return true;
}

int runSealPicture(const std::vector<std::string>& args) {
    PictureRequest r;
    if (!parse(args, &r)) return usageError("seal");
    auto seal = std::make_unique<TSignature>(nullptr, nullptr, nullptr);
    const bool loaded = isWebAddress(r.source) ? seal->LoadSealImage(Utf8ToWide(r.source), true)
                        : std::filesystem::is_directory(r.source)
                            ? seal->LoadSealImageData(keyPicture(r.source))
                            : seal->LoadSealImage(Utf8ToWide(r.source), false);
    if (!loaded) {
        std::fprintf(stderr, "quillon seal picture: no usable seal picture in %s\n",
                     r.source.c_str());
        return 1;
    }
    Picture picture = *seal->FSealBitmap;
    std::printf("picture: %dx%d pixels, %.2fx%.2f points\n", picture.width(), picture.height(),
                seal->FSealInfo.Width, seal->FSealInfo.Height);
    if (r.sized) picture = picture.scaled(r.width, r.height);
    // Text needs the graphics library's application object.
    if ((r.watermarked || r.dated) && !ensureGuiApplication()) {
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
        seal->DateCheck = 1;
        seal->DateFmt = r.dateFormat;
        seal->FSealInfo.ratio = 1;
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

struct PlaceRequest {
    std::string in, out, key, pin, protect, barcode, postil;
    int item = -1, page = 0, anchor = 0;
    double x = 0, y = 0;
    bool at = false, straddle = false;
};

bool parsePlace(const std::vector<std::string>& args, PlaceRequest* r) {
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t left = args.size() - i - 1;
        if (a == "--key" && left >= 1) {
            r->key = args[++i];
        } else if (a == "--pin" && left >= 1) {
            r->pin = args[++i];
        } else if (a == "--item" && left >= 1) {
            if (!parseInt(args[++i], &r->item) || r->item < 0) return false;
        } else if (a == "--page" && left >= 1) {
            if (!parseInt(args[++i], &r->page) || r->page < 1) return false;
        } else if (a == "--anchor" && left >= 1) {
            if (!parseInt(args[++i], &r->anchor) || r->anchor < 0 || r->anchor > 8) return false;
        } else if (a == "--at" && left >= 2) {
            if (!parseDouble(args[i + 1], &r->x) || !parseDouble(args[i + 2], &r->y)) return false;
            r->at = true;
            i += 2;
        } else if (a == "--protect" && left >= 1) {
            r->protect = args[++i];
        } else if (a == "--straddle") {
            r->straddle = true;
        } else if (a == "--barcode" && left >= 1) {
            r->barcode = args[++i];
            if (r->barcode.empty()) return false;
        } else if (a == "--postil" && left >= 1) {
            r->postil = args[++i];
            if (r->postil.empty()) return false;
        } else if (!a.empty() && a[0] != '-') {
            names.push_back(a);
        } else {
            return false;
        }
    }
    if (names.size() != 2 || r->page < 1 || !r->at) return false;
    // A postil is a picture alone; a barcode seal is drawn from its text
    // with the key's first seal's names; neither is cut into slices.
    const int kinds = !r->postil.empty() + !r->barcode.empty() + r->straddle;
    if (kinds > 1) return false;
    if (r->postil.empty() && (r->key.empty() || (r->barcode.empty() && r->item < 0))) return false;
    r->in = names[0];
    r->out = names[1];
    return true;
}

// The IDS text of the pages listed ("1-3,5"): each page's ID followed by
// "$". False for a list that names no page of the document.
bool protectedPages(PDFDoc* doc, const std::string& list, std::string* ids) {
    Catalog* catalog = doc->getCatalog();
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        int first = 0, last = 0;
        if (!parseRange(list.substr(start, comma - start), &first, &last) || first < 1 ||
            last < first || last > catalog->getNumPages())
            return false;
        for (int p = first; p <= last; ++p) {
            const GString* id = catalog->getPage(p)->getPageID();
            if (!id) return false;
            ids->append(id->getCString(), static_cast<size_t>(id->getLength()));
            ids->push_back('$');
        }
        start = comma + 1;
    }
    return true;
}

// --postil: the picture, at its own size, centred on the point.
int placePostil(EditedInput& input, TSignature& seal, const PlaceRequest& r) {
    if (!seal.LoadSealImage(Utf8ToWide(r.postil), false)) {
        std::fprintf(stderr, "quillon seal place: no usable picture in %s\n", r.postil.c_str());
        return 2;
    }
    if (int result = seal.PlacePostil(input.doc(), r.page, r.x, r.y))
        return sealRefused("seal place", "the seal was not placed", result);
    if (int saved = input.save("seal place", r.out, false)) return saved;
    Annots* annots = input.doc()->getCatalog()->getPage(r.page)->getAnnots();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annots->getAnnot(annots->getNumAnnots() - 1)->getRect(&x1, &y1, &x2, &y2);
    std::printf("postil: %dx%d pixels\nrect: %.2f %.2f %.2f %.2f\n", seal.FSealInfo.actWidth,
                seal.FSealInfo.actHeight, x1, y1, x2, y2);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealPlace(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    PlaceRequest r;
    if (!input.takePassword(args, &rest) || !parsePlace(rest, &r)) return usageError("seal");
    if (!input.open("seal place", r.in)) return 1;
    PDFDoc* doc = input.doc();
    std::string ids;
    if (!r.protect.empty() && !protectedPages(doc, r.protect, &ids)) {
        std::fprintf(stderr, "quillon seal place: --protect %s names no pages of %s\n",
                     r.protect.c_str(), r.in.c_str());
        return 2;
    }
    if (r.page > doc->getCatalog()->getNumPages()) {
        std::fprintf(stderr, "quillon seal place: %s has no page %d\n", r.in.c_str(), r.page);
        return 2;
    }
    // The date stamp is drawn as text.
    if (!ensureGuiApplication()) {
        std::fprintf(stderr, "quillon seal place: cannot draw the seal picture\n");
        return 1;
    }
    auto seal = std::make_unique<TSignature>(nullptr, nullptr, nullptr);
    if (!r.postil.empty()) return placePostil(input, *seal, r);
    seal->SignatureFileName = Utf8ToWide(r.key);
    std::vector<KeySealEntry> list;
    int result = seal->ListKeySeals(list, 0);
    if (!r.barcode.empty() && seal->FImageComponent) seal->FImageComponent->SetText(r.barcode);
    const int choice = r.barcode.empty() ? r.item : kSealChoiceBarcode;
    if (result == 0)
        result = seal->PrepareSeal(doc, choice, r.straddle ? 1 : 0, ids, 0, Utf8ToWide(r.pin));
    if (result == 0) result = seal->PlaceSeal(doc, r.page, r.anchor, 1, r.x, r.y);
    if (result != 0) return sealRefused("seal place", "the seal was not placed", result);
    if (int saved = input.save("seal place", r.out, false)) return saved;
    const SealInfo& record = seal->FSealInfo;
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

int runSeal(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "picture")
        return runSealPicture(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "place")
        return runSealPlace(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "list")
        return runSealList(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "verify")
        return runSealVerify(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "delete")
        return runSealDelete(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "sign")
        return runSealSign(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "series")
        return runSealSeries(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "move")
        return runSealMove(std::vector<std::string>(args.begin() + 1, args.end()));
    return usageError("seal");
}

const QuillonCommand command(
    "seal",
    "seal picture KEY_OR_FILE OUT.png [--date FORMAT_INDEX] [--size W H] "
    "[--gray] [--watermark TEXT]  the picture a seal would place (the "
    "first seal of a key folder, a picture file or an http(s) address)\n"
    "  quillon seal place IN OUT --key DIR --pin PIN --item N --page P "
    "--at X Y [--anchor A] [--protect PAGES] [--straddle | --barcode TEXT | "
    "--postil PICTURE] [--password P]  places seal N of a key on a page "
    "(--straddle: in slices against the page edges from page 1 on; "
    "--barcode: a QR code of TEXT instead of seal N; --postil: a picture "
    "without key or record) and saves incrementally\n"
    "  quillon seal list FILE [--xml] [--password P]  every seal with its "
    "kind, name, unit, user, time, protected pages, validity and signature "
    "(--xml: the seal-list XML)\n"
    "  quillon seal verify FILE [--password P]  each seal's validity; "
    "exit status 0 only when every seal is valid and every signature verifies\n"
    "  quillon seal delete IN OUT --key DIR --pin PIN [--index N] "
    "[--password P]  takes the newest seal off and saves incrementally\n"
    "  quillon seal sign IN OUT --key DIR --pin PIN --index N "
    "[--password P]  signs seal N (from 0) with the key's certificate\n"
    "  quillon seal series IN OUT --key DIR --pin PIN --item N --pages "
    "FIRST[-LAST] (--at X Y | --percent X Y | --find TEXT [--mode "
    "0|3|4|5]) [--protect PAGES] [--anchor A] [--password P]  places seal "
    "N on every position found on those pages\n"
    "  quillon seal move IN OUT --key DIR --pin PIN --index N (--at X Y | "
    "--percent X Y | --find TEXT) [--password P]  centres seal N (from 0) "
    "on the position found on its page",
    runSeal);

}  // namespace
}  // namespace quillon::tool
