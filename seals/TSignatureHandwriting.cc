// Handwriting, straddle setup and the print events: what the seal object
// hands the handwriting component and takes back from it, and how it prints
// when the component's print process asks it to.

#include <charconv>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/base/StringUtil.h"
#include "core/crypto/Base64.h"
#include "core/settings/TResManager.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/Variant.h"
#include "platform/gfx/Picture.h"
#include "seals/TSignature.h"
#include "seals/place/SealPictureBytes.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// A seal written with the pen is drawn at 0.8 of its pixel size, in points.
constexpr double kPenSealScale = 0.8;

// The language texts of the lists offered until the person's own are kept:
// the pen widths' names, and the usual phrases after an empty first line
// (the entry that writes nothing).
constexpr int kWidthNames[] = {477, 478, 479, 480, 481};
constexpr int kPhrases[] = {0, 482, 483, 484};

// One setting the component is given and hands back. A list is kept in the
// settings with "___" for each line break and travels in Base64; a list
// with language texts (0 an empty line) has those, in the language of the
// texts, while none is kept.
struct PenSetting {
    const char* name;
    const char16_t* fallback;
    bool list = false;
    std::span<const int> texts = {};
};

// Given in every mode, in this order, before the rectangle.
constexpr PenSetting kPenSettings[] = {
    {"HandPenColor", u"255"},
    {.name = "PenWidthList", .fallback = u"", .list = true, .texts = kWidthNames},
    {"HandPenWidth", u"4"},
};
// Given in page mode only, in this order, after the pen's.
constexpr PenSetting kPageSettings[] = {
    {"PenPressure", u"150"},
    {"HandPenTrans", u"22"},
    {.name = "UsuallyList", .fallback = u"", .list = true, .texts = kPhrases},
    {"FontName", u"宋体"},
    {"FontSize", u"9"},
    {"CharSet", u"DEFAULT_CHARSET"},
    {"ZoomHand", u"100%"},
    {"HandWriteWidth", u"0"},
    {"HandWriteHeight", u"0"},
    {"WFFontName", u"宋体"},
    {"WFFontSize", u"10"},
    {"WFCharSet", u"134"},
    {"WFColor", u"0"},
    {"WFfsBold", u"True"},
    {"WFfsItalic", u"False"},
    {"WFfsUnderline", u"False"},
    {"WFfsStrikeOut", u"False"},
};

// text with every what replaced by with.
std::u16string replaced(std::u16string text, std::u16string_view what, std::u16string_view with) {
    replaceAll(text, what, with);
    return text;
}

std::u16string settingName(const char* name) {
    return Utf8ToWide(name);
}

// The value a setting has while none is kept (a list with its lines broken
// by "\r\n"), in the language of the texts or in the table's language at
// that position.
std::u16string fallbackOf(const PenSetting& setting, int language = -1) {
    if (setting.texts.empty()) return setting.fallback;
    std::u16string lines;
    for (size_t i = 0; i < setting.texts.size(); ++i) {
        if (i > 0) lines += u"\r\n";
        const int number = setting.texts[i];
        if (number != 0)
            lines += language < 0 ? ResGetText(number) : ResGetTextIn(language, number);
    }
    return lines;
}

// The value a setting is sent with. A list kept as some language offers it
// (the settings template's, or one kept before) is offered in the language
// of the texts.
std::string sentValue(const PenSetting& setting) {
    const std::u16string stored = ResGetSetting(settingName(setting.name), fallbackOf(setting));
    if (!setting.list) return WideToUtf8(stored);
    std::u16string lines = replaced(stored, u"___", u"\r\n");
    if (!setting.texts.empty()) {
        std::vector<std::u16string> languages;
        ResGetLanguages(languages);
        for (int language = 0; language < static_cast<int>(languages.size()); ++language) {
            if (lines != fallbackOf(setting, language)) continue;
            lines = fallbackOf(setting);
            break;
        }
    }
    return EncodeBase64(WideToUtf8(lines), standardBase64Alphabet);
}

// The value the component handed back, as the settings keep it.
void storeValue(const PenSetting& setting, const std::string& value) {
    std::u16string text = Utf8ToWide(value);
    if (setting.list) {
        const std::u16string lines = Utf8ToWide(DecodeBase64(value, standardBase64Alphabet));
        // The language's own list handed back unchanged is not kept, so it
        // follows a later change of language.
        if (!setting.texts.empty() && lines == fallbackOf(setting)) return;
        text = replaced(lines, u"\r\n", u"___");
    }
    ResSetSetting(settingName(setting.name), text);
}

// The component's name of the language the texts are shown in: the table's
// first language (and an unknown one), its second, its third.
const char* penLanguage() {
    std::vector<std::u16string> names;
    switch (ResGetLanguages(names)) {
        case 1:
            return "GBB_";
        case 2:
            return "ENG_";
        default:
            return "GBC_";
    }
}

// A whole decimal number of int range, blanks around it allowed.
bool wholeNumber(std::string_view text, int* value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && stop == end && !text.empty();
}

// point (a decimal text; `old` when it is none) moved on by half of extent,
// the half truncated; `old` when the sum leaves int range.
int centred(const std::string& point, int old, int extent) {
    int start = old;
    if (!wholeNumber(point, &start)) start = old;
    int moved = old;
    if (!checkedAdd(start, extent / 2, &moved)) return old;
    return moved;
}

// ---- Print ranges -----------------------------------------------------------

// The items of a comma-text list: split at "," and at blanks (any character
// up to the space); an item that starts with a double quote runs to the
// next lone double quote, "" standing for one quote inside it.
std::vector<std::string> commaItems(std::string_view text) {
    // The text ends at a NUL, as the component's text would.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> items;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && blank(text[i])) ++i;
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            for (++i; i < n; ++i) {
                if (text[i] != '"') {
                    item += text[i];
                } else if (i + 1 < n && text[i + 1] == '"') {
                    item += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && !blank(text[i]) && text[i] != ',') item += text[i++];
        }
        items.push_back(std::move(item));
        while (i < n && blank(text[i])) ++i;
        if (i < n && text[i] == ',') {
            // A comma that ends the text ends it with an empty item.
            if (i + 1 == n) items.emplace_back();
            ++i;
            while (i < n && blank(text[i])) ++i;
        }
    }
    return items;
}

// A number as "%d" reads it (blanks before it, a sign, digits) from text at
// *at; a number beyond every page count reads as that far out, so it stays
// outside 1..pageCount whatever its digits. False when no digit follows.
bool readNumber(std::string_view text, size_t* at, long long* value) {
    size_t i = *at;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr long long kFar = static_cast<long long>(INT_MAX) + 1;
    long long v = 0;
    const size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v < kFar) v = v * 10 + (text[i] - '0');
        if (v > kFar) v = kFar;
    }
    if (i == first) return false;
    *value = negative ? -v : v;
    *at = i;
    return true;
}

}  // namespace

// ---- Handwriting -------------------------------------------------------------

int TSignature::HandWrite(PDFDoc* document, int rectMode, bool withKey, ScreenRect* rect) {
    const bool inRect = rectMode != 0 && rect != nullptr;
    if (withKey) {
        // A seal is prepared for a document; without one there is nothing
        // to write for.
        if (!document) return -1;
        if (!keys_.ready()) return kTextNoSealModule;
        if (int result = OpenKey(0, -1)) return result;
        std::string serial;
        if (!keys_.KeySerial(&serial) || serial.empty()) return kTextNoKey;
    }
    // Every handwriting starts with a component of its own: nothing written
    // before stays in it.
    if (!CreateHandwriter() || !FHandwriter || !FHandwriterReady) return kTextNoSealModule;
    HandwritingComponent* pen = FHandwriter.get();

    pen->SetParameter("Language", penLanguage());
    pen->SetParameter("Base64String", standardBase64Alphabet);
    for (const PenSetting& s : kPenSettings) pen->SetParameter(s.name, sentValue(s));
    if (!SignatureFileName.empty())
        pen->SetParameter("SignatureFileName", WideToUtf8(SignatureFileName));
    if (inRect) {
        pen->SetParameter("ALeft", std::to_string(rect->left));
        pen->SetParameter("ATop", std::to_string(rect->top));
        pen->SetParameter("ARight", std::to_string(rect->right));
        pen->SetParameter("ABottom", std::to_string(rect->bottom));
    } else {
        for (const PenSetting& s : kPageSettings) pen->SetParameter(s.name, sentValue(s));
        if (withKey) {
            // The key's seals the person may sign with beside the pen.
            std::vector<KeySealEntry> seals;
            ListKeySeals(seals, 0);
            std::string names, items;
            for (const KeySealEntry& seal : seals) {
                names += WideToUtf8(seal.name) + "\r\n";
                items += std::to_string(seal.item.value_or(-1)) + ",";
            }
            pen->SetParameter("ImgSignNameList", EncodeBase64(names, standardBase64Alphabet));
            pen->SetParameter("ListArr", items);
        }
    }
    const char* verify = options_.SupportVerifyType ? "1" : "0";
    pen->SetParameter("SupportVerifyType", verify);
    pen->SetParameter("VerifyType", verify);
    if (withKey) {
        std::vector<KeySealEntry> seals;
        if (int result = ListKeySeals(seals, 0)) return result;
        pen->SetParameter("KeyNumber", WideToUtf8(AnsiToWide(FSealInfo.KeySerial)));
    }

    if ((inRect ? pen->HandWriteInRect() : pen->HandWrite()) == 0) return -1;

    // What the person chose in the pen window is offered again next time.
    for (const PenSetting& s : kPenSettings) storeValue(s, pen->GetParameter(s.name));
    if (!inRect) {
        for (const PenSetting& s : kPageSettings) storeValue(s, pen->GetParameter(s.name));
    }

    int result = 0;
    if (withKey) {
        result = PrepareSeal(document, inRect ? kSealChoicePostil : kSealChoiceHandwriting, 0, {},
                             0, {});
    } else {
        // The written picture becomes the seal picture, for a postil.
        auto picture = std::make_shared<Picture>();
        SealInfo record = FSealInfo;
        if (!LoadSealPicture(HandwritingPicture(pen), picture.get(), &record) || picture->isNull())
            return -1;
        record.actWidth = picture->width();
        record.actHeight = picture->height();
        record.Width = static_cast<float>(record.actWidth * kPenSealScale);
        record.Height = static_cast<float>(record.actHeight * kPenSealScale);
        record.ratio = static_cast<float>(record.actWidth / record.Width);
        record.typeSign = kSealKindPostil;
        FSealInfo = record;
        FSealBitmap = std::move(picture);
    }
    if (result == 0 && inRect) {
        // The component answers where the picture's corner lies; the caller
        // places the picture by its centre.
        rect->left = centred(pen->GetParameter("PointX"), rect->left, FSealInfo.actWidth);
        rect->top = centred(pen->GetParameter("PointY"), rect->top, FSealInfo.actHeight);
    }
    return result;
}

int TSignature::StraddleSetup(PDFDoc* document, bool showWindow) {
    if (!keys_.ready() || !FHasStraddle || !FHandwriter) return 0;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    const int pageCount = catalog ? catalog->getNumPages() : 0;
    FHandwriter->SetParameter("Straddle_TotalPages", std::to_string(pageCount));
    FHandwriter->SetParameter("Straddle_ShowStraddleWindows", showWindow ? "-1" : "0");
    return FHandwriter->StraddleSetup();
}

// ---- Print events ------------------------------------------------------------

bool TSignature::PrintPageRange(const std::string& text, int pageCount, std::vector<int>* pages,
                                size_t maxPages) {
    if (!pages) return false;
    std::vector<int> added;
    size_t total = pages->size();
    // Adds pages first..last (1 <= first <= last <= pageCount) unless the
    // list would grow beyond maxPages.
    auto add = [&](int first, int last) {
        const size_t count = static_cast<size_t>(last - first) + 1;
        if (!checkedAdd(total, count, &total) || total > maxPages) return false;
        for (int p = first; p <= last; ++p) added.push_back(p);
        return true;
    };
    if (text.empty()) {
        if (pageCount > 0 && !add(1, pageCount)) return false;
    } else {
        for (const std::string& item : commaItems(text)) {
            // Read as "%d-%d": a number, then "-" at once, then another.
            size_t at = 0;
            long long a = 0, b = 0;
            if (!readNumber(item, &at, &a)) continue;
            bool range = false;
            if (at < item.size() && item[at] == '-') {
                ++at;
                range = readNumber(item, &at, &b);
            }
            if (!range) {
                if (a >= 1 && a <= pageCount && !add(static_cast<int>(a), static_cast<int>(a)))
                    return false;
                continue;
            }
            if (pageCount < 1) continue;
            if (a < 1 || a > pageCount) a = 1;
            if (b < 1 || b > pageCount) b = pageCount;
            if (b < a) std::swap(a, b);
            if (!add(static_cast<int>(a), static_cast<int>(b))) return false;
        }
    }
    pages->insert(pages->end(), added.begin(), added.end());
    return true;
}

void TSignature::DocumentPrintAfter(VARIANT*, VARIANT* arg1) {
    VARIANT* answer = VariantTarget(arg1);
    if (answer) VariantSetBool(answer, false);
    const bool printed = PrintForComponent();
    if (answer) VariantSetBool(answer, printed);
}

bool TSignature::PrintForComponent() {
    PDFDoc* document = PrintHost ? PrintHost->PrintDocument() : nullptr;
    if (!document || !FHandwriter) return false;
    const int pageCount = PrintHost->PrintPageCount();
    if (pageCount < 1) return false;
    HandwritingComponent* pen = FHandwriter.get();

    SealPrintJob job;
    job.options.annotFilter = 1;
    job.options.printing = 1;
    job.options.fitToPaper = 1;
    // Exactly "TRUE": the component says what prints; anything else lets
    // the person choose in the print dialog.
    if (pen->GetParameter("PRNACS_SYSTEMCONTROL") != "TRUE") {
        if (!PrintHost->ChoosePrint(pageCount, &job)) return false;
        job.options.annotFilter = 1;
        job.options.printing = 1;
        if (job.pages.pages.size() > kMaxPrintPages) return false;
    } else {
        const std::string range = pen->GetParameter("PRNACS_PRINTPAGERANGE");
        const std::string copies = pen->GetParameter("PRNACS_PRINTCOPIES");
        const std::string printer = pen->GetParameter("PRNACS_SELECTPRINTERNAME");
        job.printer = PrintHost->FindPrinter(printer);
        if (job.printer < 0) return false;
        if (!wholeNumber(copies, &job.copies)) job.copies = 0;
        if (!PrintPageRange(range, pageCount, &job.pages.pages)) return false;
    }
    if (job.copies < 1 || job.copies > kMaxPrintCopies || job.pages.pages.empty()) return false;

    // The component asks for the seals' print states; the seals themselves
    // are read again, verified, so that each prints as it stands now.
    pen->GetParameter("PRNACS_SIGNATUREPRINTSTATELIST");
    const int seals = GetSealCount(document);
    for (int i = 0; i < seals; ++i) {
        if (Annot* seal = SealListAnnot(document, static_cast<size_t>(i)))
            ReadSealInfo(document, seal, true);
    }
    RefreshSealList(document, true);
    return PrintHost->Print(job);
}

}  // namespace quillon
