// Handwriting with a scripted pen component over a real seal key: the
// parameters the seal object sends and stores, the written picture as a
// postil picture or as a prepared and placed seal, the rectangle moved to
// the picture's centre; the print event's page ranges and printing through
// a print host; placed seals kept across seal-list rebuilds.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/Variant.h"
#include "platform/gfx/Picture.h"
#include "seals/PictureFiles.h"
#include "seals/SealDocFixture.h"
#include "seals/SealPrintHost.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"

namespace quillon {
namespace {

// The annotation's width and height in points.
std::pair<double, double> sizeOf(Annot* annot) {
    // getRect fills both corners. The size is the difference of each pair, so a rectangle from x 0
    // to x 80 is 80 points wide.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annot->getRect(&x1, &y1, &x2, &y2);
    return {x2 - x1, y2 - y1};
}

// Base64 by OpenSSL, the standard alphabet with its pad.
std::string base64(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters for every three bytes or part of three, with padding,
    // and then a terminating NUL. A 5-byte input needs 4 * ((5 + 2) / 3) = 8 characters plus one.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // The count EVP_EncodeBlock returns leaves out the NUL, so the resize drops it.
    out.resize(static_cast<size_t>(n));
    return out;
}

// A GIF is used because the seal object refuses the same picture as a PNG (see
// AnUnusablePictureIsRefusedAndChangesNothing).
std::string gifOf(int w, int h) {
    return test::pictureFile(test::twoColourImage(w, h), "GIF");
}

// What the scripted pen is told and answers; it outlives each pen the seal
// object makes.
struct PenScript {
    // When false, PenKit hands back no pen, which is how the kTextNoSealModule case is reached.
    bool make = true;
    // The names for which Answers returns true. Tests switch features such as the full-text
    // postil, the raycode picture and straddle setup on by listing them here.
    std::vector<std::string> offers;
    // Values GetParameter returns in place of what was sent. A name found here wins over the sent
    // value.
    std::map<std::string, std::string> answers;
    // Returned by both HandWrite and HandWriteInRect. The tests use 0 for a cancelled handwriting,
    // for which the seal object answers -1.
    int handWrite = 1;
    // Returned by StraddleSetup. The test expects the seal object to pass it straight back.
    int straddle = 7;
    std::string raycode;
    // Counts pens constructed, so a test can see whether a handwriting built a new pen or stopped
    // before making one.
    int made = 0;
    // The parameters sent to the pen made last, in order.
    std::vector<std::pair<std::string, std::string>> sent;
    // Which pen entry points were called, in order. Tests read back() to tell page form from
    // rectangle form.
    std::vector<std::string> calls;
    // Every name passed to GetParameter, repeats kept. It is recorded even when nothing answers
    // it.
    std::vector<std::string> asked;

    // Order and repeats are kept, so a parameter sent twice, or in another order, fails the
    // comparison with the expected table.
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& p : sent) names.push_back(p.first);
        return names;
    }
    // The first value sent under the name. "<unsent>" tells a parameter never sent apart from one
    // sent empty.
    std::string value(const std::string& name) const {
        for (const auto& p : sent)
            if (p.first == name) return p.second;
        return "<unsent>";
    }
};

// Every instance writes into the one shared script, so what a pen saw is still readable after the
// seal object has dropped it.
class ScriptedPen final : public HandwritingComponent {
  public:
    // Clearing sent here makes the script hold only the parameters of the newest pen.
    explicit ScriptedPen(std::shared_ptr<PenScript> s) : s_(std::move(s)) {
        ++s_->made;
        s_->sent.clear();
    }
    // Only the format "PDF" is accepted.
    bool SetFormat(const std::string& format) override { return format == "PDF"; }
    bool Answers(std::string_view name) const override {
        for (const std::string& o : s_->offers)
            if (o == name) return true;
        return false;
    }
    // No connection point is offered. The print tests raise the event by calling Invoke on the
    // seal object themselves.
    IConnectionPoint* PrintEvents() override { return nullptr; }
    // Each parameter is recorded and accepted.
    bool SetParameter(const std::string& name, const std::string& value) override {
        s_->sent.emplace_back(name, value);
        return true;
    }
    // A setting the script does not change comes back as it was sent.
    std::string GetParameter(const std::string& name) override {
        // Recorded before the lookup, so names nobody answers still show up in asked.
        s_->asked.push_back(name);
        auto it = s_->answers.find(name);
        // A scripted answer first, then the value sent earlier, then an empty string.
        if (it != s_->answers.end()) return it->second;
        for (const auto& p : s_->sent)
            if (p.first == name) return p.second;
        return {};
    }
    int HandWrite() override {
        s_->calls.push_back("HandWrite");
        return s_->handWrite;
    }
    int HandWriteInRect() override {
        s_->calls.push_back("HandWriteInRect");
        return s_->handWrite;
    }
    int StraddleSetup() override {
        s_->calls.push_back("StraddleSetup");
        return s_->straddle;
    }
    void Cancel() override {}
    // Both arguments are ignored. The scripted bytes come back whatever text is asked for.
    std::string RaycodePicture(const std::string&, const std::string&) override {
        return s_->raycode;
    }

  private:
    std::shared_ptr<PenScript> s_;
};

// This system's seal kit with the scripted pen in place of its own.
class PenKit final : public SealComponentFactory {
  public:
    // Everything except handwriting comes from makeSoftwareSealKit's factory, so key, image and
    // certificate work is real.
    explicit PenKit(std::shared_ptr<PenScript> s) : s_(std::move(s)), kit_(makeSoftwareSealKit()) {}
    std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions& o) override {
        return kit_->CreateKeyEngine(o);
    }
    std::unique_ptr<SealImageComponent> CreateImageComponent() override {
        return kit_->CreateImageComponent();
    }
    std::unique_ptr<HandwritingComponent> CreateHandwriting() override {
        // With make false no pen exists, and HandWrite must report that rather than use one.
        if (!s_->make) return nullptr;
        return std::make_unique<ScriptedPen>(s_);
    }
    std::unique_ptr<CertificateComponent> CreateCertificateComponent(
        const SealKitOptions& o, const std::string& location) override {
        return kit_->CreateCertificateComponent(o, location);
    }

  private:
    std::shared_ptr<PenScript> s_;
    std::unique_ptr<SealComponentFactory> kit_;
};

class HandwritingTest : public test::SealDocTest {
  protected:
    HandwritingTest() {
        // The kit shares pen_, so every pen the seal object builds reports into the same script.
        seals_ = std::make_unique<TSignature>(&viewer_, nullptr, std::make_shared<PenKit>(pen_));
        // The seal file name points at the key under the temporary directory, which the key-mode
        // tests rely on.
        seals_->SetSignatureFileName(Utf8ToWide((temp_ / "key").string()));
        std::vector<KeySealEntry> list;
        // Listing the key's seals is expected to answer 0 before any test begins.
        EXPECT_EQ(seals_->ListKeySeals(list, 0), 0);
    }
    // The pen answers a finished handwriting with this picture.
    void writes(const std::string& picture) { pen_->answers["SignatureValue"] = base64(picture); }

    // Created before the constructor body runs, so it already exists when PenKit is built.
    std::shared_ptr<PenScript> pen_ = std::make_shared<PenScript>();
};

// Sent only in the page form (no rectangle), in this order. They come after SignatureFileName and
// before the verify-type pair.
const std::vector<std::string> kPageSettings = {
    "PenPressure",   "HandPenTrans", "UsuallyList",    "FontName",        "FontSize",
    "CharSet",       "ZoomHand",     "HandWriteWidth", "HandWriteHeight", "WFFontName",
    "WFFontSize",    "WFCharSet",    "WFColor",        "WFfsBold",        "WFfsItalic",
    "WFfsUnderline", "WFfsStrikeOut"};

// ---- The parameters -----------------------------------------------------------

TEST_F(HandwritingTest, SendsTheParametersInTheTablesOrderForEachMode) {
    // Offered so the rectangle-with-key case can prepare a full-text postil.
    pen_->offers = {"ExecuteFSHandWrite"};
    writes(gifOf(40, 20));
    auto d = test::openEdited(test::pagesPdf(1));
    struct Case {
        bool rect, key, fileName;
    };
    // The four modes are page form without key, page form with key, rectangle without key and
    // without a file name, and rectangle with key.
    for (const Case c : {Case{false, false, true}, Case{false, true, true},
                         Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "rect " << c.rect << " key " << c.key);
        const std::u16string file = Utf8ToWide((temp_ / "key").string());
        // An empty file name is used only in the case without one, which then must not send
        // SignatureFileName.
        seals_->SetSignatureFileName(c.fileName ? file : u"");
        TSignature::ScreenRect rect{10, 20, 210, 120};
        const int made = pen_->made;
        EXPECT_EQ(seals_->HandWrite(d->doc.get(), c.rect, c.key, &rect), 0);
        // Restored at once, so later cases and later preparation still find the key.
        seals_->SetSignatureFileName(file);
        // Each call builds a fresh pen, so the sent list below belongs to this handwriting only.
        EXPECT_EQ(pen_->made, made + 1);  // a pen of its own for every handwriting

        // These five always lead. Mode-specific names follow, then the verify-type pair, and
        // KeyNumber comes last, only with the key.
        std::vector<std::string> names = {"Language", "Base64String", "HandPenColor",
                                          "PenWidthList", "HandPenWidth"};
        if (c.fileName) names.push_back("SignatureFileName");
        if (c.rect) {
            names.insert(names.end(), {"ALeft", "ATop", "ARight", "ABottom"});
        } else {
            names.insert(names.end(), kPageSettings.begin(), kPageSettings.end());
            if (c.key) names.insert(names.end(), {"ImgSignNameList", "ListArr"});
        }
        names.insert(names.end(), {"SupportVerifyType", "VerifyType"});
        if (c.key) names.push_back("KeyNumber");
        EXPECT_EQ(pen_->sentNames(), names);

        // The settings template's values, which are also the defaults.
        EXPECT_EQ(pen_->value("Language"), "GBC_");
        // The standard Base64 alphabet followed by its pad character.
        EXPECT_EQ(pen_->value("Base64String"),
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
        EXPECT_EQ(pen_->value("HandPenColor"), "255");
        // Lists travel as Base64 of their items joined by CRLF.
        EXPECT_EQ(pen_->value("PenWidthList"), base64("一线\r\n二线\r\n三线\r\n四线\r\n五线"));
        EXPECT_EQ(pen_->value("HandPenWidth"), "4");
        EXPECT_EQ(pen_->value("SupportVerifyType"), "0");
        EXPECT_EQ(pen_->value("VerifyType"), "0");
        if (c.fileName) {
            EXPECT_EQ(pen_->value("SignatureFileName"), WideToUtf8(file));
        }
        if (c.rect) {
            EXPECT_EQ(pen_->value("ALeft"), "10");
            EXPECT_EQ(pen_->value("ATop"), "20");
            EXPECT_EQ(pen_->value("ARight"), "210");
            EXPECT_EQ(pen_->value("ABottom"), "120");
            // The rectangle form calls HandWriteInRect and sends the four sides unchanged.
            EXPECT_EQ(pen_->calls.back(), "HandWriteInRect");
        } else {
            EXPECT_EQ(pen_->value("PenPressure"), "150");
            EXPECT_EQ(pen_->value("HandPenTrans"), "22");
            EXPECT_EQ(pen_->value("UsuallyList"), base64("\r\n同意\r\n已阅\r\n已办理"));
            EXPECT_EQ(pen_->value("FontName"), "宋体");
            EXPECT_EQ(pen_->value("CharSet"), "DEFAULT_CHARSET");
            EXPECT_EQ(pen_->value("ZoomHand"), "100%");
            EXPECT_EQ(pen_->value("HandWriteHeight"), "0");
            EXPECT_EQ(pen_->value("WFCharSet"), "134");
            EXPECT_EQ(pen_->value("WFfsBold"), "True");
            EXPECT_EQ(pen_->value("WFfsStrikeOut"), "False");
            EXPECT_EQ(pen_->calls.back(), "HandWrite");
        }
        if (c.key) {
            // KeyNumber is the serial the record holds. Checking that it is non-empty keeps the
            // equality from passing on two empty strings.
            EXPECT_EQ(pen_->value("KeyNumber"), seals_->record().KeySerial);
            EXPECT_FALSE(seals_->record().KeySerial.empty());
        }
        if (c.key && !c.rect) {
            // Each seal name on the key ends in CRLF before encoding, and ListArr gives each index
            // followed by a comma. Here there are two seals, 0 and 1.
            EXPECT_EQ(pen_->value("ImgSignNameList"), base64("Official\r\nContract\r\n"));
            EXPECT_EQ(pen_->value("ListArr"), "0,1,");
        }
    }
}

TEST_F(HandwritingTest, TellsTheLanguageAndWhetherFingerprintsAreChecked) {
    writes(gifOf(10, 10));
    // SupportVerifyType is turned on, and both verify parameters are expected to carry the value
    // 1.
    TSignature::Options options = seals_->options();
    options.SupportVerifyType = 1;
    seals_->SetOptions(options);
    const std::pair<const char16_t*, const char*> languages[] = {
        {u"English", "ENG_"}, {u"繁體中文", "GBB_"}, {u"简体中文", "GBC_"}};
    for (const auto& [name, code] : languages) {
        ASSERT_TRUE(ResSelectLanguage(name));
        // No document, mode 0 and no key: the handwriting still works and answers 0.
        EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
        EXPECT_EQ(pen_->value("Language"), code);
        EXPECT_EQ(pen_->value("SupportVerifyType"), "1");
        EXPECT_EQ(pen_->value("VerifyType"), "1");
    }
}

TEST_F(HandwritingTest, TheOfferedListsFollowTheLanguageWhileNoneIsKept) {
    writes(gifOf(10, 10));
    const struct {
        const char16_t* language;
        const char* widths;
        const char* phrases;
    } rows[] = {
        {u"English", "Width 1\r\nWidth 2\r\nWidth 3\r\nWidth 4\r\nWidth 5",
         "\r\nAgreed\r\nRead\r\nDone"},
        {u"繁體中文", "一線\r\n二線\r\n三線\r\n四線\r\n五線", "\r\n同意\r\n已閱\r\n已辦理"},
        {u"简体中文", "一线\r\n二线\r\n三线\r\n四线\r\n五线", "\r\n同意\r\n已阅\r\n已办理"},
    };
    // The settings template keeps the lists in the first language.
    const std::u16string widths = ResGetSetting(u"PenWidthList", u"");
    const std::u16string phrases = ResGetSetting(u"UsuallyList", u"");
    // The stored template separates items with "___". The pen is sent them separated by CRLF.
    EXPECT_EQ(widths, u"一线___二线___三线___四线___五线");
    for (const auto& row : rows) {
        SCOPED_TRACE(ResWideToUtf8(row.language));
        ASSERT_TRUE(ResSelectLanguage(row.language));
        // Handed back as they were offered: not kept, so the next language
        // offers its own.
        EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
        // The script answers nothing for the lists, so GetParameter hands the sent values back.
        EXPECT_EQ(pen_->value("PenWidthList"), base64(row.widths));
        EXPECT_EQ(pen_->value("UsuallyList"), base64(row.phrases));
        // The settings stay as the template had them, which is why the next language still offers
        // its own translation.
        EXPECT_EQ(ResGetSetting(u"PenWidthList", u""), widths);
        EXPECT_EQ(ResGetSetting(u"UsuallyList", u""), phrases);
    }
    // A list of the person's own is offered as it is in every language.
    ResSetSetting(u"PenWidthList", u"fine___bold");
    // Once the person's own list is stored, it is offered even in English.
    ASSERT_TRUE(ResSelectLanguage(u"English"));
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
    // "___" in the stored text becomes CRLF in what is sent.
    EXPECT_EQ(pen_->value("PenWidthList"), base64("fine\r\nbold"));
    ASSERT_TRUE(ResSelectLanguage(u"简体中文"));
}

TEST_F(HandwritingTest, ListsTravelInBase64AndTheChosenSettingsAreKept) {
    writes(gifOf(10, 10));
    // A list of the person's own is stored before the pen answers with another.
    ResSetSetting(u"PenWidthList", u"thin___thick");
    // The pen's answers use CRLF inside Base64. What is kept uses "___" in plain text.
    pen_->answers["PenWidthList"] = base64("fine\r\nbold\r\n粗");
    pen_->answers["UsuallyList"] = base64("\r\nAgreed");
    pen_->answers["HandPenColor"] = "65280";
    pen_->answers["HandPenWidth"] = "2";
    pen_->answers["FontName"] = "黑体";
    pen_->answers["WFfsBold"] = "False";

    // Cancelled: nothing is kept.
    pen_->handWrite = 0;
    // A cancelled handwriting answers -1 and keeps none of the pen's answers.
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), -1);
    // What was offered is the stored list, converted to CRLF and encoded.
    EXPECT_EQ(pen_->value("PenWidthList"), base64("thin\r\nthick"));
    EXPECT_EQ(ResGetSetting(u"HandPenColor", u""), u"255");
    EXPECT_EQ(ResGetSetting(u"PenWidthList", u""), u"thin___thick");

    // In a rectangle only the pen's own settings come back.
    pen_->handWrite = 1;
    TSignature::ScreenRect rect;
    // In the rectangle form only the pen settings (width list, colour, width) are kept. FontName
    // keeps its old value.
    EXPECT_EQ(seals_->HandWrite(nullptr, 1, false, &rect), 0);
    EXPECT_EQ(ResGetSetting(u"PenWidthList", u""), u"fine___bold___粗");
    EXPECT_EQ(ResGetSetting(u"HandPenColor", u""), u"65280");
    EXPECT_EQ(ResGetSetting(u"HandPenWidth", u""), u"2");
    EXPECT_EQ(ResGetSetting(u"FontName", u""), u"宋体");

    // The page form also keeps the page settings, such as the phrases, the font and the bold flag.
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
    EXPECT_EQ(ResGetSetting(u"UsuallyList", u""), u"___Agreed");
    EXPECT_EQ(ResGetSetting(u"FontName", u""), u"黑体");
    EXPECT_EQ(ResGetSetting(u"WFfsBold", u""), u"False");
    // The next handwriting is offered what was kept.
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
    // Kept values are offered back in sending form.
    EXPECT_EQ(pen_->value("PenWidthList"), base64("fine\r\nbold\r\n粗"));
    EXPECT_EQ(pen_->value("UsuallyList"), base64("\r\nAgreed"));
    EXPECT_EQ(pen_->value("FontName"), "黑体");
}

// ---- The written picture ----------------------------------------------------------

TEST_F(HandwritingTest, WithoutTheKeyThePictureBecomesThePostilPicture) {
    // With no key, the 100 x 50 picture becomes the postil picture.
    writes(gifOf(100, 50));
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
    const SealInfo& record = seals_->record();
    EXPECT_EQ(record.typeSign, kSealKindPostil);
    EXPECT_EQ(record.actWidth, 100);
    EXPECT_EQ(record.actHeight, 50);
    // 100 / 1.25 = 80 and 50 / 1.25 = 40: the size in points is the pixel size divided by ratio.
    EXPECT_FLOAT_EQ(record.Width, 80);
    EXPECT_FLOAT_EQ(record.Height, 40);
    EXPECT_FLOAT_EQ(record.ratio, 1.25f);
    ASSERT_TRUE(seals_->sealPicture());
    EXPECT_EQ(seals_->sealPicture()->width(), 100);
    // Masking to the low 24 bits compares the colour only, leaving out the top byte.
    EXPECT_EQ(seals_->sealPicture()->pixel(10, 25) & 0xFFFFFFu, 0xFF0000u);

    // It is placed as a postil at its size.
    auto d = test::openEdited(test::pagesPdf(1));
    // Placed on page 1 at 150, 150.
    ASSERT_EQ(seals_->PlacePostil(d->doc.get(), 1, 150, 150), 0);
    // The page had no annotations before, so the postil is the first one.
    Annot* postil = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    ASSERT_NE(postil, nullptr);
    EXPECT_NEAR(sizeOf(postil).first, 80, 0.01);
    EXPECT_NEAR(sizeOf(postil).second, 40, 0.01);
}

TEST_F(HandwritingTest, AnUnusablePictureIsRefusedAndChangesNothing) {
    writes(gifOf(30, 30));
    ASSERT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), 0);
    // Kept to show a refused picture leaves the earlier one in place.
    const std::shared_ptr<Picture> before = seals_->sealPicture();
    const std::string png = test::pictureFile(test::twoColourImage(30, 30), "PNG");
    // Bad Base64, nothing at all, a format other than GIF, a truncated GIF, and a GIF one pixel
    // over 4096 wide.
    const std::pair<const char*, std::string> bad[] = {
        {"not Base64", "@@@@ not a picture !!"},
        {"empty", ""},
        {"a PNG", base64(png)},
        {"a GIF cut short", base64(gifOf(30, 30).substr(0, 40))},
        {"a GIF wider than seal pictures may be", base64(gifOf(4097, 1))},
    };
    auto d = test::openEdited(test::pagesPdf(1));
    for (const auto& [what, value] : bad) {
        SCOPED_TRACE(what);
        pen_->answers["SignatureValue"] = value;
        // Without the key a refused picture answers -1, and both the picture and the record stay
        // as the 30 x 30 one left them.
        EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), -1);
        EXPECT_EQ(seals_->sealPicture(), before);
        EXPECT_EQ(seals_->record().actWidth, 30);
        // With the key, preparing the seal refuses the picture.
        EXPECT_EQ(seals_->HandWrite(d->doc.get(), 0, true, nullptr), kTextSealPictureFailed);
        // Nothing was prepared, so placing a seal answers -1.
        EXPECT_EQ(seals_->PlaceSeal(d->doc.get(), 1, 0, 1, 100, 100), -1);
    }
}

TEST_F(HandwritingTest, TheRectangleMovesToThePicturesCentre) {
    writes(gifOf(40, 21));
    struct Case {
        const char* x;
        const char* y;
        int left, top;
    };
    // left = PointX + 20 and top = PointY + 10, half of 40 and half of 21 truncated. For example
    // "12", "30" gives 32, 40.
    const Case cases[] = {
        {"12", "30", 32, 40},                          // the corner plus half the picture
        {"-50", "0", -30, 10},                         // halves truncated: 21 / 2 is 10
        {"x", "", 100 + 20, 200 + 10},                 // not a number: the old side
        {"99999999999", "2147483647", 100 + 20, 200},  // beyond int: as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        pen_->answers["PointX"] = c.x;
        pen_->answers["PointY"] = c.y;
        TSignature::ScreenRect rect{100, 200, 300, 400};
        EXPECT_EQ(seals_->HandWrite(nullptr, 1, false, &rect), 0);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        // Right and bottom never change.
        EXPECT_EQ(rect.right, 300);
        EXPECT_EQ(rect.bottom, 400);
    }
    // Without a rectangle the page form is used whatever the mode says.
    EXPECT_EQ(seals_->HandWrite(nullptr, 1, false, nullptr), 0);
    // A null rectangle means the page form is used even though mode 1 was asked for.
    EXPECT_EQ(pen_->calls.back(), "HandWrite");
}

TEST_F(HandwritingTest, WithTheKeyTheWritingIsPreparedAndPlacedAsASeal) {
    writes(gifOf(100, 50));
    // The rectangle case needs this offer to prepare the full-text postil.
    pen_->offers = {"ExecuteFSHandWrite"};
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    struct Case {
        bool rect;
        int kind, text;
    };
    // The page form prepares a handwriting seal. The rectangle form prepares a postil named with
    // the full-text postil text.
    for (const Case c : {Case{false, kSealKindHandwriting, kTextHandwriting},
                         Case{true, kSealKindPostil, kTextFullTextPostil}}) {
        SCOPED_TRACE(c.kind);
        TSignature::ScreenRect rect{0, 0, 50, 50};
        ASSERT_EQ(seals_->HandWrite(doc, c.rect, true, &rect), 0);
        const SealInfo& prepared = seals_->record();
        EXPECT_EQ(prepared.typeSign, c.kind);
        // KeyName is the resource text converted to the ANSI code page.
        EXPECT_EQ(prepared.KeyName, WideToAnsi(ResGetText(c.text)));
        EXPECT_EQ(prepared.keyItemIndex, c.rect ? kSealChoicePostil : kSealChoiceHandwriting);
        EXPECT_FLOAT_EQ(prepared.Width, 80);
        EXPECT_FLOAT_EQ(prepared.Height, 40);
        // strMd5 is the version-10 fingerprint with an empty ids text, which is the whole-document
        // entry of the page list.
        EXPECT_EQ(prepared.strMd5, seals_->Fingerprint(doc, 10, {}, nullptr));

        // The list size before placing is the new entry's number, so an empty list gives "#0 ...".
        const int n = static_cast<int>(seals_->sealList().size());
        ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 150, 150), 0);
        ASSERT_EQ(seals_->sealList().size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(seals_->sealList().back().text,
                  u"#" + Utf8ToWide(std::to_string(n)) + u" " + ResGetText(c.text));
    }
    // Read back from the document as the seal list shows them, both valid.
    ASSERT_EQ(seals_->RefreshSealList(doc, true), 2);
    // RefreshSealList found both placed seals, handwriting first, then postil.
    for (int i = 0; i < 2; ++i) {
        Annot* seal = seals_->SealListAnnot(doc, static_cast<size_t>(i));
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(seals_->record().typeSign, i == 0 ? kSealKindHandwriting : kSealKindPostil);
        // Each read-back seal is checked against the document and found valid.
        EXPECT_EQ(seals_->lastSealCheck(), TSignature::SealCheck::kValid);
        EXPECT_NEAR(sizeOf(seal).first, 80, 0.01);
    }
}

TEST_F(HandwritingTest, WhatCannotBeWrittenAnswersItsCode) {
    writes(gifOf(20, 20));
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    TSignature::ScreenRect rect;
    // A pen that offers no full-text postil cannot prepare one.
    EXPECT_EQ(seals_->HandWrite(doc, 1, true, &rect), kTextSelectSeal);
    // No raycode source here.
    EXPECT_EQ(seals_->PrepareSeal(doc, kSealChoiceRaycode, 0, {}, 0, Utf8ToWide(test::kSealPin)),
              kTextSelectSeal);
    // A seal needs a document to be prepared for.
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, true, nullptr), -1);
    // No key where the seal file name points.
    seals_->SetSignatureFileName(Utf8ToWide((temp_ / "nowhere").string()));
    // A missing key must fail before a pen is built, so the count must not move.
    const size_t made = static_cast<size_t>(pen_->made);
    EXPECT_NE(seals_->HandWrite(doc, 0, true, nullptr), 0);
    EXPECT_EQ(static_cast<size_t>(pen_->made), made);
    // No pen at all.
    pen_->make = false;
    // No pen at all answers kTextNoSealModule.
    EXPECT_EQ(seals_->HandWrite(nullptr, 0, false, nullptr), kTextNoSealModule);
}

TEST_F(HandwritingTest, TheRaycodeSealIsSizedInWholePointsAtItsResolution) {
    pen_->offers = {"ExecutePrintBitmapByText"};
    pen_->raycode = gifOf(100, 50);  // a GIF names no resolution: 96 dots per inch
    // The pen is built first, so its raycode offer is known to PrepareSeal.
    ASSERT_TRUE(seals_->CreateHandwriter());
    auto d = test::openEdited(test::pagesPdf(1));
    ASSERT_EQ(
        seals_->PrepareSeal(d->doc.get(), kSealChoiceRaycode, 0, {}, 0, Utf8ToWide(test::kSealPin)),
        0);
    EXPECT_EQ(seals_->record().typeSign, kSealKindRaycode);
    EXPECT_EQ(seals_->record().KeyName, WideToAnsi(ResGetText(kTextRaycode)));
    EXPECT_FLOAT_EQ(seals_->record().Width, 75);   // 100 x 72 / 96
    EXPECT_FLOAT_EQ(seals_->record().Height, 37);  // 50 x 72 / 96, truncated
    // Its PIN is checked like a key seal's.
    EXPECT_NE(seals_->PrepareSeal(d->doc.get(), kSealChoiceRaycode, 0, {}, 0, u"0"), 0);
}

// ---- Straddle setup -------------------------------------------------------------

TEST_F(HandwritingTest, StraddleSetupTellsThePageCountAndTheWindowFlag) {
    auto d = test::openEdited(test::pagesPdf(3));
    // Without the offer it answers 0 and calls nothing on the pen.
    EXPECT_EQ(seals_->StraddleSetup(d->doc.get(), true), 0);  // not offered
    EXPECT_TRUE(pen_->calls.empty());

    pen_->offers = {"ExecuteStraddleSignatureSet"};
    ASSERT_TRUE(seals_->CreateHandwriter());
    EXPECT_EQ(seals_->StraddleSetup(d->doc.get(), true), 7);
    // The page count is sent as text. The window flag true goes as "-1".
    EXPECT_EQ(pen_->sent,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Straddle_TotalPages", "3"}, {"Straddle_ShowStraddleWindows", "-1"}}));
    // Cleared so value() reads only this call's parameters.
    pen_->sent.clear();
    EXPECT_EQ(seals_->StraddleSetup(d->doc.get(), false), 7);
    EXPECT_EQ(pen_->value("Straddle_ShowStraddleWindows"), "0");
}

// ---- Print ranges ------------------------------------------------------------------

TEST(PrintPageRangeTest, ReadsEachItemAsTheComponentWritesThem) {
    struct Case {
        const char* text;
        std::vector<int> pages;
    };
    // An empty text means every page. A reversed range is swapped, and ends are clipped to 1..10.
    // Lone numbers outside the document are dropped. An open end such as "7-" gives just 7, and an
    // end beyond int or past the last page clips to the document.
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"5-3", {3, 4, 5}},
        {"0-20", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"12", {}},
        {"0", {}},
        {"abc", {}},
        {"7-", {7}},
        {"2,abc,9", {2, 9}},
        {"1-2,1-2", {1, 2, 1, 2}},
        {"1 3", {1, 3}},  // a blank splits like a comma
        {" 8 , 9 ,", {8, 9}},
        {"3 - 5", {3, 5}},  // "-" alone is no number
        {"\"1 3\"", {1}},   // not inside quotes: "1 3" reads as 1
        {"\"2-4\",\"6\"", {2, 3, 4, 6}},
        {"\"a\"\"b\",4", {4}},
        {"-3", {}},
        {"4--8", {4, 5, 6, 7, 8, 9, 10}},  // -8 is outside: the last page
        {"+2-+3", {2, 3}},
        {"99999999999", {}},
        {"9-99999999999999999999", {9, 10}},
        {"99999999999-9", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"2147483647-2147483648", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // pages starts with 42 to show that results are appended after what is there, never replacing
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> pages = {42};
        ASSERT_TRUE(TSignature::PrintPageRange(c.text, 10, &pages));
        std::vector<int> want = {42};
        want.insert(want.end(), c.pages.begin(), c.pages.end());
        EXPECT_EQ(pages, want);
    }
    std::vector<int> none;
    // A document of no pages gives nothing and still answers true.
    EXPECT_TRUE(TSignature::PrintPageRange("1-5", 0, &none));
    EXPECT_TRUE(none.empty());
}

TEST(PrintPageRangeTest, AListBeyondTheBoundListsNothing) {
    std::vector<int> pages = {1};
    // Twenty new pages plus the one already there make 21, over the bound of 19. The call answers
    // false and appends nothing.
    EXPECT_FALSE(TSignature::PrintPageRange("1-10,1-10", 10, &pages, 19));
    EXPECT_EQ(pages, std::vector<int>{1});  // the one already there counts
    pages.clear();
    // Exactly 20 against a bound of 20 is accepted, so the bound is inclusive.
    EXPECT_TRUE(TSignature::PrintPageRange("1-10,1-10", 10, &pages, 20));
    EXPECT_EQ(pages.size(), 20u);

    // The real bound against a very large document.
    const int many = 1 << 30;
    std::vector<int> big;
    // Every page, 200000 pages, or eleven ranges of 10000 each exceed the default bound.
    EXPECT_FALSE(TSignature::PrintPageRange("", many, &big));
    EXPECT_FALSE(TSignature::PrintPageRange("1-200000", many, &big));
    std::string repeated;
    for (int i = 0; i < 11; ++i) repeated += "1-10000,";
    EXPECT_FALSE(TSignature::PrintPageRange(repeated, many, &big));
    // A refused list leaves the vector as it was.
    EXPECT_TRUE(big.empty());
    EXPECT_TRUE(TSignature::PrintPageRange("1-100000", many, &big));
    // 100000 pages fill the default bound exactly.
    EXPECT_EQ(big.size(), TSignature::kMaxPrintPages);
}

// ---- Printing for the component ---------------------------------------------------

class FakePrintHost final : public SealPrintHost {
  public:
    // With no document, PrintPageCount answers 0.
    PDFDoc* document = nullptr;
    int pageCount = 10;
    // ChoosePrint's answer. False stands for a dialog the person declined.
    bool choose = true;
    bool printResult = true;
    // Counts dialog uses, so a test can tell the component's choices from the person's.
    int chooseCalls = 0;
    std::vector<SealPrintJob> printed;

    PDFDoc* PrintDocument() override { return document; }
    int PrintPageCount() override { return document ? pageCount : 0; }
    // Fills the job as a dialog would, even when it then answers false.
    bool ChoosePrint(int count, SealPrintJob* job) override {
        ++chooseCalls;
        EXPECT_EQ(count, pageCount);
        // The person chose pages 2 to 5 with manual duplex, two copies,
        // actual size, on the second printer.
        job->pages.pages = {2, 4, PDFPrintInfo::kDuplexPause, 3, 5};
        job->pages.duplex = true;
        job->copies = 2;
        job->options.fitToPaper = 0;
        job->printer = 1;
        return choose;
    }
    // Compares without case. Only "office laser" is known, at index 3; any other name gives -1.
    int FindPrinter(const std::string& name) override {
        std::string lower;
        for (char ch : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return lower == "office laser" ? 3 : -1;
    }
    // Records each job and answers printResult.
    bool Print(const SealPrintJob& job) override {
        printed.push_back(job);
        return printResult;
    }
};

class PrintEventTest : public HandwritingTest {
  protected:
    PrintEventTest() {
        // Ten pages, matching FakePrintHost's default page count.
        d_ = test::openEdited(test::pagesPdf(10));
        host_.document = d_->doc.get();
        seals_->SetPrintHost(&host_);
        // Only the exact text "TRUE" hands the choice to the component; see
        // OtherwiseThePersonChoosesInThePrintDialog.
        pen_->answers["PRNACS_SYSTEMCONTROL"] = "TRUE";
        // Expands to pages 2, 3, 4 and 9.
        pen_->answers["PRNACS_PRINTPAGERANGE"] = "2-4,9";
        pen_->answers["PRNACS_PRINTCOPIES"] = "3";
        pen_->answers["PRNACS_SELECTPRINTERNAME"] = "Office Laser";
    }
    // Raises print event 202 as the component does; its answer.
    bool printEvent() {
        Variant ignored, result;
        // result starts true, so a false answer shows the handler overwrote it.
        VariantSetBool(&result, true);
        VARIANT args[2];
        for (VARIANT* v : {&args[0], &args[1]}) v->vt = VT_BYREF | VT_VARIANT;
        args[0].pvarVal = &ignored;
        args[1].pvarVal = &result;
        DISPPARAMS params;
        params.rgvarg = args;
        params.cArgs = 2;
        // Invoke itself succeeds even when printing fails. The outcome is carried only in result.
        EXPECT_EQ(seals_->Invoke(kPrintEventAfter, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                 nullptr, nullptr),
                  S_OK);
        // The answer must come back as a VT_BOOL.
        EXPECT_EQ(result.vt, VT_BOOL);
        return result.boolVal == VARIANT_TRUE;
    }

    std::unique_ptr<test::EditedDoc> d_;
    FakePrintHost host_;
};

TEST_F(PrintEventTest, TheComponentChoosesPrinterCopiesAndPages) {
    EXPECT_TRUE(printEvent());
    ASSERT_EQ(host_.printed.size(), 1u);
    const SealPrintJob& job = host_.printed[0];
    // The printer index is what FindPrinter gave for "Office Laser".
    EXPECT_EQ(job.printer, 3);
    EXPECT_EQ(job.copies, 3);
    EXPECT_EQ(job.pages.pages, (std::vector<int>{2, 3, 4, 9}));
    // Without the dialog there is no duplex, and the job fits to paper.
    EXPECT_FALSE(job.pages.duplex);
    EXPECT_EQ(job.options.annotFilter, 1);
    EXPECT_EQ(job.options.printing, 1);
    EXPECT_EQ(job.options.fitToPaper, 1);
    // The component chose everything, so the dialog was never opened.
    EXPECT_EQ(host_.chooseCalls, 0);
    // The print-state list is asked for too, though the script does not answer it.
    for (const char* name : {"PRNACS_SYSTEMCONTROL", "PRNACS_PRINTPAGERANGE", "PRNACS_PRINTCOPIES",
                             "PRNACS_SELECTPRINTERNAME", "PRNACS_SIGNATUREPRINTSTATELIST"})
        EXPECT_NE(std::find(pen_->asked.begin(), pen_->asked.end(), name), pen_->asked.end())
            << name;
}

TEST_F(PrintEventTest, WhatCannotPrintAnswersFalseAndPrintsNothing) {
    struct Case {
        const char* what;
        const char* parameter;
        const char* value;
        // Most cases keep the ten-page document.
        int pageCount = 10;
    };
    const Case cases[] = {
        {"unknown printer", "PRNACS_SELECTPRINTERNAME", "Basement"},
        {"copies not a number", "PRNACS_PRINTCOPIES", "x"},
        {"no copies", "PRNACS_PRINTCOPIES", "0"},
        {"negative copies", "PRNACS_PRINTCOPIES", "-2"},
        {"too many copies", "PRNACS_PRINTCOPIES", "1000"},
        {"copies beyond int", "PRNACS_PRINTCOPIES", "4294967297"},
        {"no page in the range", "PRNACS_PRINTPAGERANGE", "12"},
        // Every page of a document longer than a job may be.
        {"more pages than a job holds", "PRNACS_PRINTPAGERANGE", "", 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved and put back, so each case changes one parameter only.
        const std::string kept = pen_->answers[c.parameter];
        pen_->answers[c.parameter] = c.value;
        host_.pageCount = c.pageCount;
        EXPECT_FALSE(printEvent());
        EXPECT_TRUE(host_.printed.empty());
        pen_->answers[c.parameter] = kept;
    }
    // Put back, so the last check runs on ten pages again.
    host_.pageCount = 10;
    // 999 copies are accepted where 1000 are refused.
    pen_->answers["PRNACS_PRINTCOPIES"] = "999";
    EXPECT_TRUE(printEvent());
    EXPECT_EQ(host_.printed.size(), 1u);
}

TEST_F(PrintEventTest, OtherwiseThePersonChoosesInThePrintDialog) {
    // Lower case, empty and a trailing blank all send the choice to the dialog.
    for (const char* control : {"true", "", "TRUE "}) {
        SCOPED_TRACE(control);
        pen_->answers["PRNACS_SYSTEMCONTROL"] = control;
        host_.printed.clear();
        const int calls = host_.chooseCalls;
        EXPECT_TRUE(printEvent());
        EXPECT_EQ(host_.chooseCalls, calls + 1);
        ASSERT_EQ(host_.printed.size(), 1u);
        const SealPrintJob& job = host_.printed[0];
        // The job is the dialog's, except annotFilter and printing, which are set to 1 here as
        // well.
        EXPECT_EQ(job.pages.pages, (std::vector<int>{2, 4, PDFPrintInfo::kDuplexPause, 3, 5}));
        EXPECT_TRUE(job.pages.duplex);
        EXPECT_EQ(job.copies, 2);
        EXPECT_EQ(job.printer, 1);
        EXPECT_EQ(job.options.annotFilter, 1);
        EXPECT_EQ(job.options.printing, 1);
        EXPECT_EQ(job.options.fitToPaper, 0);
    }
    // A declined dialog answers false and prints nothing.
    host_.choose = false;
    host_.printed.clear();
    EXPECT_FALSE(printEvent());
    EXPECT_TRUE(host_.printed.empty());
}

TEST_F(PrintEventTest, TheAnswerIsThePrintsOwn) {
    // The job is handed to the host, but the answer is the host's Print result.
    host_.printResult = false;
    EXPECT_FALSE(printEvent());
    EXPECT_EQ(host_.printed.size(), 1u);

    host_.printResult = true;
    // With no document the event answers false.
    host_.document = nullptr;
    EXPECT_FALSE(printEvent());
    // With no print host it also answers false, and no job is added.
    seals_->SetPrintHost(nullptr);
    host_.document = d_->doc.get();
    EXPECT_FALSE(printEvent());
    EXPECT_EQ(host_.printed.size(), 1u);
}

// ---- Placed seals across seal-list rebuilds ----------------------------------------

TEST_F(PrintEventTest, PlacedSealsStayListedUntilSentOrGone) {
    PDFDoc* doc = d_->doc.get();
    Annot* first = place(doc, 1, 0);
    Annot* second = place(doc, 2, 1);
    // Placed seals are identified by their annotation dictionaries.
    const std::vector<Object*> both = {first->getDict(), second->getDict()};
    EXPECT_EQ(seals_->placedSeals(), both);

    // Rebuilt for the same document, by force and by printing (which
    // rebuilds the list before the seals print).
    EXPECT_EQ(seals_->RefreshSealList(doc, true), 2);
    EXPECT_EQ(seals_->placedSeals(), both);
    // Printing rebuilds the seal list before the seals print, and the placed list survives it.
    EXPECT_TRUE(printEvent());
    EXPECT_EQ(seals_->placedSeals(), both);

    // A seal taken off its page goes at the next rebuild.
    doc->getCatalog()->getPage(1)->getAnnots()->removeAnnot(first);
    // The removed seal drops out at this rebuild, and only the second stays.
    EXPECT_EQ(seals_->RefreshSealList(doc, true), 1);
    EXPECT_EQ(seals_->placedSeals(), std::vector<Object*>{second->getDict()});

    // Sent to the server.
    seals_->ClearPlacedSeals();
    // Clearing empties the list, and seals placed afterwards are listed anew.
    EXPECT_TRUE(seals_->placedSeals().empty());
    Annot* third = place(doc, 3, 0);
    EXPECT_EQ(seals_->placedSeals(), std::vector<Object*>{third->getDict()});

    // Another document's list starts empty; so does a document opened anew.
    auto other = test::openEdited(test::pagesPdf(1));
    // Switching to another document empties the placed list.
    EXPECT_EQ(seals_->RefreshSealList(other->doc.get(), true), 0);
    EXPECT_TRUE(seals_->placedSeals().empty());
    // Back on the first document both seals are found, but the placed list stays empty.
    EXPECT_EQ(seals_->RefreshSealList(doc, true), 2);
    EXPECT_TRUE(seals_->placedSeals().empty());
    place(doc, 4, 0);
    EXPECT_EQ(seals_->placedSeals().size(), 1u);
    // Opening a document clears the placed list too.
    seals_->DocumentOpened(u"next.pdf");
    EXPECT_TRUE(seals_->placedSeals().empty());
}

}  // namespace
}  // namespace quillon
