// Our packed CMaps, unpacked into CMap programs, must map every character
// code exactly as the PDF library maps the published CMap files they were
// packed from. The library does not export its CMap class, so both are read
// through what it does export: a Type0 font whose Encoding names the CMap;
// the font's getNextChar answers the CID and the code length for a string.

#include <gtest/gtest.h>

// Poppler's Object.h completes its Array and Dict; it comes first.
// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Error.h>
#include <GfxFont.h>
#include <GlobalParams.h>
#include <goo/GooString.h>
// clang-format on

#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cmaps/CMapResources.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// The published files are given to the library under a collection of their
// own, so that their usecmap statements resolve among themselves.
constexpr const char* kOriginalRegistry = "Published";

int cmapErrors = 0;

void countCMapErrors(ErrorCategory, Goffset, const char* message) {
    std::string text(message);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.find("cmap") != std::string::npos) ++cmapErrors;
}

std::unique_ptr<GfxFont> makeType0Font(const char* registry, const std::string& cmapName) {
    auto* systemInfo = new Dict(static_cast<XRef*>(nullptr));
    systemInfo->add("Registry", Object(new GooString(registry)));
    systemInfo->add("Ordering", Object(new GooString("GB1")));
    systemInfo->add("Supplement", Object(4));
    auto* descendant = new Dict(static_cast<XRef*>(nullptr));
    descendant->add("Type", Object(objName, "Font"));
    descendant->add("Subtype", Object(objName, "CIDFontType0"));
    descendant->add("BaseFont", Object(objName, "STSong-Light"));
    descendant->add("CIDSystemInfo", Object(systemInfo));
    auto* descendants = new Array(static_cast<XRef*>(nullptr));
    descendants->add(Object(descendant));
    Dict font(static_cast<XRef*>(nullptr));
    font.add("Type", Object(objName, "Font"));
    font.add("Subtype", Object(objName, "Type0"));
    font.add("BaseFont", Object(objName, "STSong-Light"));
    font.add("Encoding", Object(objName, cmapName.c_str()));
    font.add("DescendantFonts", Object(descendants));
    return GfxFont::makeFont(nullptr, "F1", Ref{1, 0}, &font);
}

struct Mapped {
    CharCode cid;
    int used;
    bool operator==(const Mapped&) const = default;
};

Mapped mapCode(const GfxFont& font, const unsigned char* bytes, int length) {
    CharCode cid = 0;
    const Unicode* unicode = nullptr;
    int unicodeLength = 0;
    double dx, dy, ox, oy;
    const int used = font.getNextChar(reinterpret_cast<const char*>(bytes), length, &cid, &unicode,
                                      &unicodeLength, &dx, &dy, &ox, &oy);
    return {cid, used};
}

std::string hex(const unsigned char* bytes, int length) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "<";
    for (int i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out + ">";
}

class PackedCMapAgainstPublished : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        temp_ = new test::TempDir();
        const std::filesystem::path data = temp_->path() / "poppler";
        const std::filesystem::path published =
            data / "cMap" / (std::string(kOriginalRegistry) + "-GB1");
        std::filesystem::create_directories(published);
        for (const CMapResource& resource : cmapResources()) {
            std::filesystem::copy_file(
                std::filesystem::path(QUILLON_POPPLER_CMAP_DIR) / resource.cmapName,
                published / resource.cmapName);
        }
        unpacked_ = unpackCMapsInto(data / "cMap" / std::string(kPackedCMapCollection));
        // The library gives up on a Chinese font without a CID-to-Unicode
        // table of its collection; the Unicode values play no part here.
        std::filesystem::create_directories(data / "cidToUnicode");
        for (const std::string& collection :
             {std::string(kPackedCMapCollection), std::string(kOriginalRegistry) + "-GB1"}) {
            test::writeFile(data / "cidToUnicode" / collection, "0000\n");
        }
        setErrorCallback(countCMapErrors);
        globalParams = std::make_unique<GlobalParams>(data.c_str());
    }

    static void TearDownTestSuite() {
        globalParams.reset();
        setErrorCallback(nullptr);
        delete temp_;
        temp_ = nullptr;
    }

    static test::TempDir* temp_;
    static bool unpacked_;
};

test::TempDir* PackedCMapAgainstPublished::temp_ = nullptr;
bool PackedCMapAgainstPublished::unpacked_ = false;

// Walks the code tree that both fonts share: a byte that the library reads
// as the start of a longer code is followed one level down, so every code of
// every length is compared once. The first difference stops the walk.
struct TreeWalk {
    const GfxFont& published;
    const GfxFont& ours;
    std::size_t codes = 0;
    std::string difference;

    void walk(std::array<unsigned char, 4>& bytes, int depth) {
        for (int b = 0; b < 256 && difference.empty(); ++b) {
            bytes[depth] = static_cast<unsigned char>(b);
            for (int i = depth + 1; i < 4; ++i) bytes[i] = 0;
            const Mapped expected = mapCode(published, bytes.data(), 4);
            const Mapped actual = mapCode(ours, bytes.data(), 4);
            if (!(expected == actual)) {
                difference = hex(bytes.data(), 4) + ": published CID " +
                             std::to_string(expected.cid) + " of " + std::to_string(expected.used) +
                             " bytes, ours CID " + std::to_string(actual.cid) + " of " +
                             std::to_string(actual.used);
                return;
            }
            if (expected.used > depth + 1 && depth + 1 < 4) {
                walk(bytes, depth + 1);
            } else {
                ++codes;
            }
        }
    }
};

TEST_F(PackedCMapAgainstPublished, EveryCodeMapsAsInThePublishedFile) {
    ASSERT_TRUE(unpacked_);
    ASSERT_EQ(cmapResources().size(), 33u);
    for (const CMapResource& resource : cmapResources()) {
        SCOPED_TRACE(resource.cmapName);
        cmapErrors = 0;
        std::unique_ptr<GfxFont> published = makeType0Font(kOriginalRegistry, resource.cmapName);
        const int publishedErrors = cmapErrors;
        cmapErrors = 0;
        std::unique_ptr<GfxFont> ours = makeType0Font("Adobe", resource.cmapName);
        ASSERT_TRUE(published && ours);
        EXPECT_TRUE(published->isOk());
        EXPECT_TRUE(ours->isOk());
        // A CMap that the library could not find or read leaves the font
        // without one; both must have been read, with the same complaints.
        EXPECT_EQ(cmapErrors, publishedErrors);
        EXPECT_EQ(ours->getWMode(), published->getWMode());

        // Every string of one and two bytes, as a whole.
        std::array<unsigned char, 2> pair{};
        for (int first = 0; first < 256; ++first) {
            pair[0] = static_cast<unsigned char>(first);
            ASSERT_EQ(mapCode(*ours, pair.data(), 1), mapCode(*published, pair.data(), 1))
                << hex(pair.data(), 1);
            for (int second = 0; second < 256; ++second) {
                pair[1] = static_cast<unsigned char>(second);
                ASSERT_EQ(mapCode(*ours, pair.data(), 2), mapCode(*published, pair.data(), 2))
                    << hex(pair.data(), 2);
            }
        }

        // Every code of every length in the tree.
        TreeWalk walk{*published, *ours, 0, {}};
        std::array<unsigned char, 4> bytes{};
        walk.walk(bytes, 0);
        EXPECT_EQ(walk.difference, "");
        EXPECT_GE(walk.codes, 256u);
    }
}

TEST_F(PackedCMapAgainstPublished, VerticalCMapMapsItsOwnCodesAndItsSiblings) {
    std::unique_ptr<GfxFont> font = makeType0Font("Adobe", "GBK-EUC-V");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getWMode(), 1);
    const unsigned char verticalForm[] = {0xa1, 0xa2};
    EXPECT_EQ(mapCode(*font, verticalForm, 2), (Mapped{575, 2}));
    // Through usecmap: the horizontal sibling's mapping of "A".
    std::unique_ptr<GfxFont> horizontal = makeType0Font("Adobe", "GBK-EUC-H");
    ASSERT_TRUE(horizontal);
    const unsigned char letter[] = {'A'};
    EXPECT_EQ(mapCode(*font, letter, 1), mapCode(*horizontal, letter, 1));
    EXPECT_NE(mapCode(*font, letter, 1).cid, 0u);
}

}  // namespace
}  // namespace quillon
