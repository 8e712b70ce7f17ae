// The seal record and its BaseInfo text: what the writer makes, the reader
// takes back; hostile texts are refused field by field or whole.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/crypto/Base64.h"
#include "seals/record/SealInfo.h"

namespace quillon {
namespace {

// Wraps hand-written lines in the record's own alphabet so ParseBaseInfo can be fed exact texts.
// decode below undoes ComposeBaseInfo so a test can compare its lines as plain text.
std::string encode(const std::string& lines) {
    return EncodeBase64(lines, sealRecordAlphabet);
}
std::string decode(const std::string& text) {
    return DecodeBase64(text, sealRecordAlphabet);
}

// Sets every field the writer emits to a value other than its default. Some values probe the
// format: an '=' inside KeyName, '+', '/' and '=' in strMd5, blanks at both ends of PrnWMText, and
// high bytes in CompName. A round trip then shows each of them survives.
SealInfo sample() {
    SealInfo r;
    r.sealIndex = 3;
    r.keyItemIndex = 1;
    // This value is exact as a float, and its fifteen significant digits print as
    // 120.944885253906, the text the layout test expects.
    r.Width = 120.94488525390625f;
    r.Height = 96.5f;
    r.actWidth = 151;
    r.actHeight = 120;
    r.bProtectDoc = 1;
    r.bEffect = 1;
    // The writer puts bCertSign=1 into the text, but the reader does not take it back from there;
    // the round-trip test expects 0.
    r.bCertSign = 1;
    r.SetText(SealInfo::kAppName, "Quillon V0.1.0.0(10.0B)");
    r.SetText(SealInfo::kCompName, "\xB9\xAB\xCB\xBE");  // GBK text
    r.SetText(SealInfo::kUserName, "User");
    r.SetText(SealInfo::kKeySerial, "AA5B7A29CDE316F8");
    r.SetText(SealInfo::kKeyName, "Official=seal");  // '=' inside a value
    r.SetText(SealInfo::kSealSerial, "AA5B7A29CDE316F8-1");
    r.SetText(SealInfo::kCreateTime, "2024-05-06 07:08:09");
    r.SetText(SealInfo::kStrMd5, "abc+/=");
    r.SetText(SealInfo::kStrMd6, "def");
    r.SetText(SealInfo::kIDS, "id1$id2$");
    // In the expected layout below this kind is written as typeSign=5.
    r.typeSign = kSealKindStraddle;
    r.doffSign = 0;
    // With DateCheck set, the writer adds the four Date lines after noConnection; with 0 it leaves
    // them out.
    r.DateCheck = 1;
    r.DateFmt = 8;
    r.DateAlign = 1;
    r.SetText(SealInfo::kDateFontName, "SimSun");
    r.DateFontSize = 18;
    r.noConnection = 7;
    r.SetText(SealInfo::kPrnWMText, " watermark ");
    return r;
}

TEST(SealInfoTest, FreshAndClearedRecordsHoldNoSeal) {
    SealInfo r;
    // A fresh record carries its own byte size, and -1 in both indices means no seal is chosen.
    EXPECT_EQ(r.size, sizeof(SealInfo));
    EXPECT_EQ(r.sealIndex, -1);
    EXPECT_EQ(r.keyItemIndex, -1);
    r = sample();
    r.Clear();
    // Clear sets size to 0, not to sizeof(SealInfo), so a cleared record differs from a fresh one
    // in this field. Both indices still go back to -1, not 0.
    EXPECT_EQ(r.size, 0u);
    EXPECT_EQ(r.sealIndex, -1);
    EXPECT_EQ(r.keyItemIndex, -1);
    EXPECT_EQ(r.Width, 0.0f);
    EXPECT_EQ(r.DateCheck, 0);
    EXPECT_TRUE(r.IDS.empty());
    EXPECT_TRUE(r.KeyName.empty());
}

TEST(SealInfoTest, SetTextCopiesUpToNulAndEmptyMeansNone) {
    SealInfo r;
    // SetText stops at the first NUL even in a sized view, so the 5 bytes "ab\0cd" store "ab"; a
    // null pointer empties the field.
    r.SetText(SealInfo::kKeyName, std::string_view("ab\0cd", 5));
    EXPECT_EQ(r.KeyName, "ab");
    r.SetText(SealInfo::kKeyName, static_cast<const char*>(nullptr));
    EXPECT_TRUE(r.KeyName.empty());
    r.SetText(SealInfo::kIDS, "x$");
    EXPECT_EQ(r.GetText(SealInfo::kIDS), "x$");
}

TEST(SealInfoTest, ComposesTheLinesInTheirOrder) {
    SealInfo r = sample();
    // CompName is emptied so that its line is absent from the text below. Every line, the last one
    // included, ends in CR LF, and the keys keep the spelling shown.
    r.SetText(SealInfo::kCompName, "");
    const std::string text = decode(r.ComposeBaseInfo());
    EXPECT_EQ(text,
              "sealIndex=3\r\nWidth=120.944885253906\r\nHeight=96.5\r\nactWidth=151\r\n"
              "actHeight=120\r\nbProtectDoc=1\r\nbEffect=1\r\nbCertSign=1\r\n"
              "AppName=Quillon V0.1.0.0(10.0B)\r\nUserName=User\r\nKeySerial=AA5B7A29CDE316F8\r\n"
              "KeyName=Official=seal\r\nSealSerial=AA5B7A29CDE316F8-1\r\n"
              "CreateTime=2024-05-06 07:08:09\r\nstrMd5=abc+/=\r\nstrMd6=def\r\nIDS=id1$id2$\r\n"
              "typeSign=5\r\ndoffSign=0\r\nDateCheck=1\r\nPrnWMText= watermark \r\n"
              "noConnection=7\r\nDateFmt=8\r\nDateAlign=1\r\nDateFontName=SimSun\r\n"
              "DateFontSize=18\r\n");
}

// Each expectation is the float's stored value written with fifteen significant digits and
// trailing zeros dropped. 0.00005f is stored as 4.99999987368938e-05. 1e15f is stored as
// 999999986991104, which still fits in fifteen digits, while 1e16f needs an exponent.
TEST(SealInfoTest, WidthsUseFifteenSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{120.94488525390625f, "120.944885253906"},
                 {96.0f, "96"},
                 {0.5f, "0.5"},
                 {0.00005f, "4.99999987368938e-05"},
                 {1e15f, "999999986991104"},
                 {1e16f, "1.00000002725642e+16"},
                 {-2.25f, "-2.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SealInfo r;
        r.Width = c.value;
        const std::string text = decode(r.ComposeBaseInfo());
        // The CR LF on both sides makes the match start at a line start; without it, "Width="
        // would also match inside "actWidth=151".
        EXPECT_NE(text.find(std::string("\r\nWidth=") + c.text + "\r\n"), std::string::npos)
            << text;
    }
}

TEST(SealInfoTest, DateKeysOnlyWithADate) {
    SealInfo r = sample();
    r.DateCheck = 0;
    std::string text = decode(r.ComposeBaseInfo());
    for (const char* key : {"DateFmt=", "DateAlign=", "DateFontName=", "DateFontSize="}) {
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    }
    // Nor are they read when the text has no date.
    SealInfo back;
    // The reader, like the writer, ignores the Date lines when DateCheck is 0, so DateFmt keeps
    // its default of 0.
    ASSERT_TRUE(back.ParseBaseInfo(encode("DateCheck=0\r\nDateFmt=5\r\nDateFontName=X\r\n")));
    EXPECT_EQ(back.DateFmt, 0);
    EXPECT_TRUE(back.DateFontName.empty());
}

TEST(SealInfoTest, WhatTheWriterMakesTheReaderTakesBack) {
    const SealInfo original = sample();
    SealInfo back;
    ASSERT_TRUE(back.ParseBaseInfo(original.ComposeBaseInfo()));
    EXPECT_EQ(back.sealIndex, original.sealIndex);
    // Exact equality works because fifteen digits are more than enough to bring a 32-bit float
    // back bit for bit.
    EXPECT_EQ(back.Width, original.Width);
    EXPECT_EQ(back.Height, original.Height);
    EXPECT_EQ(back.actWidth, original.actWidth);
    EXPECT_EQ(back.actHeight, original.actHeight);
    EXPECT_EQ(back.bProtectDoc, 1);
    EXPECT_EQ(back.bEffect, 1);
    EXPECT_EQ(back.bCertSign, 0);  // from the annotation, not the text
    for (SealInfo::Text t :
         {SealInfo::kAppName, SealInfo::kCompName, SealInfo::kUserName, SealInfo::kKeySerial,
          SealInfo::kKeyName, SealInfo::kSealSerial, SealInfo::kStrMd5, SealInfo::kStrMd6,
          SealInfo::kCreateTime, SealInfo::kDateFontName, SealInfo::kPrnWMText, SealInfo::kIDS}) {
        EXPECT_EQ(back.GetText(t), original.GetText(t)) << t;
    }
    EXPECT_EQ(back.typeSign, original.typeSign);
    EXPECT_EQ(back.DateFmt, 8);
    EXPECT_EQ(back.DateAlign, 1);
    EXPECT_EQ(back.DateFontSize, 18);
    EXPECT_EQ(back.noConnection, 7);
    // ratio is not in the text; the reader derives it as actWidth / Width, here 151 /
    // 120.944885... ≈ 1.2485.
    EXPECT_FLOAT_EQ(back.ratio, 151 / original.Width);
    EXPECT_EQ(back.keyItemIndex, -1);  // not part of the text
    EXPECT_EQ(back.proVersion, 0);
}

TEST(SealInfoTest, LineBreaksInsideTextsBecomeBlanksSoEveryLineStaysReadable) {
    SealInfo r;
    r.SetText(SealInfo::kUserName, "two\r\nlines");
    r.SetText(SealInfo::kKeyName, "after");
    SealInfo back;
    ASSERT_TRUE(back.ParseBaseInfo(r.ComposeBaseInfo()));
    // CR and LF each turn into a blank, giving two blanks here, so the user name cannot break its
    // line and swallow the KeyName line after it.
    EXPECT_EQ(back.UserName, "two  lines");
    EXPECT_EQ(back.KeyName, "after");
}

TEST(SealInfoTest, ExtremeSizesAndOverlongTextsStillReadBack) {
    // Every finite 32-bit size comes back as itself, the largest included
    // (its fifteen digits read a little above it).
    for (float size : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::denorm_min(), 1e-5f, -0.5f, 1e15f}) {
        SCOPED_TRACE(size);
        SealInfo r;
        r.Width = size;
        r.Height = size;
        SealInfo back;
        // Both fields start at 7, so a line the reader skipped in silence would show up as 7
        // instead of the size.
        back.Width = back.Height = 7;
        ASSERT_TRUE(back.ParseBaseInfo(r.ComposeBaseInfo()));
        EXPECT_EQ(back.Width, size);
        EXPECT_EQ(back.Height, size);
    }
    // Texts longer than a reader takes are written cut to its bound.
    SealInfo r = sample();
    // The writer cuts a text to the reader's bound, kMaxFieldText for most texts and kMaxIdsText
    // for IDS. A line over the bound would otherwise be refused by the reader, as the oversized
    // KeyName case further down shows.
    r.SetText(SealInfo::kPrnWMText, std::string(SealInfo::kMaxFieldText + 10, 'w'));
    r.SetText(SealInfo::kIDS, std::string(SealInfo::kMaxIdsText + 10, '$'));
    SealInfo back;
    ASSERT_TRUE(back.ParseBaseInfo(r.ComposeBaseInfo()));
    EXPECT_EQ(back.PrnWMText, std::string(SealInfo::kMaxFieldText, 'w'));
    EXPECT_EQ(back.IDS, std::string(SealInfo::kMaxIdsText, '$'));
    EXPECT_EQ(back.KeyName, "Official=seal");
}

TEST(SealInfoTest, EmptyTextsLeaveTheirLinesOutAndReadBackAsNone) {
    SealInfo r = sample();
    r.SetText(SealInfo::kCompName, "");
    EXPECT_EQ(decode(r.ComposeBaseInfo()).find("CompName"), std::string::npos);
    SealInfo back = sample();
    // The reader starts from a full sample, yet CompName comes back empty: a text missing from the
    // input does not keep the value the record held.
    ASSERT_TRUE(back.ParseBaseInfo(r.ComposeBaseInfo()));
    EXPECT_TRUE(back.CompName.empty());
}

// SEALINDEX shows that keys match regardless of case, and keyname/KeyName show that the first of
// two lines wins. In "u\rX" the character after the CR is dropped, so CompName is still found.
// actWidth=10 shows that the final line needs no CR LF.
TEST(SealInfoTest, ReadsLinesAsTheWriterOfOldSealsLaidThemOut) {
    SealInfo r;
    // Names without regard to case, the first of two, a last line without
    // CR LF, a line without '=' passed over, and the character after a CR
    // skipped whatever it is.
    ASSERT_TRUE(
        r.ParseBaseInfo(encode("SEALINDEX=4\r\nkeyname=first\r\nKeyName=second\r\n"
                               "garbage\r\nUserName=u\rXCompName=c\r\nactWidth=10")));
    EXPECT_EQ(r.sealIndex, 4);
    EXPECT_EQ(r.KeyName, "first");
    EXPECT_EQ(r.UserName, "u");
    EXPECT_EQ(r.CompName, "c");
    EXPECT_EQ(r.actWidth, 10);
}

TEST(SealInfoTest, PostilsOfVersionSixAreRaycodes) {
    SealInfo r;
    r.typeSign = kSealKindPostil;
    // Version 10 leaves a postil as it is; only version 6 turns it into a raycode, and the version
    // is stored as well.
    r.ApplyProVersion(10);
    EXPECT_EQ(r.typeSign, kSealKindPostil);
    r.ApplyProVersion(6);
    EXPECT_EQ(r.typeSign, kSealKindRaycode);
    EXPECT_EQ(r.proVersion, 6);
}

// A number must be plain decimal with nothing around it and must fit its type; a width must be
// finite and fit a float. A bad line leaves its field unchanged, as sealIndex at -1 and Width at 7
// show.
TEST(SealInfoTest, MalformedNumbersAndOversizedTextsLeaveTheirFields) {
    const std::string longText(SealInfo::kMaxFieldText + 1, 'x');
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"letters", "sealIndex=abc"},
        {"trailing letters", "sealIndex=12abc"},
        {"blank before", "sealIndex= 12"},
        {"empty", "sealIndex="},
        {"beyond 32 bits", "sealIndex=2147483648"},
        {"hexadecimal", "sealIndex=0x10"},
        {"decimal point", "sealIndex=1.5"},
        {"width not finite", "Width=inf"},
        {"width not a number", "Width=nan"},
        {"width too large", "Width=1e39"},
        {"width with a unit", "Width=12pt"},
        {"oversized text", "KeyName=" + longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SealInfo r;
        r.Width = 7;
        r.SetText(SealInfo::kKeyName, "kept");
        ASSERT_TRUE(r.ParseBaseInfo(encode(c.line + "\r\n")));
        EXPECT_EQ(r.sealIndex, -1);
        EXPECT_EQ(r.Width, 7.0f);
        // KeyName is emptied in every case because the input has no KeyName line. The exception is
        // the oversized line: it is refused and leaves the earlier "kept" in place.
        EXPECT_EQ(r.KeyName, c.what == std::string("oversized text") ? "kept" : "");
    }
    SealInfo r;
    // A leading '+' is accepted, and INT32_MIN itself fits, so the range check is inclusive.
    ASSERT_TRUE(r.ParseBaseInfo(encode("sealIndex=-2147483648\r\nactWidth=+5\r\nWidth=0\r\n")));
    EXPECT_EQ(r.sealIndex, INT32_MIN);
    EXPECT_EQ(r.actWidth, 5);
    // With Width 0 the reader leaves ratio at 0 instead of dividing actWidth by it.
    EXPECT_EQ(r.ratio, 0.0f);  // no division by a zero width
    const std::string ids(SealInfo::kMaxIdsText, '$');
    ASSERT_TRUE(r.ParseBaseInfo(encode("IDS=" + ids)));
    // A text of exactly kMaxIdsText characters is within the bound and is taken whole, even as a
    // final line without CR LF.
    EXPECT_EQ(r.IDS.size(), ids.size());
}

TEST(SealInfoTest, TextsThatDoNotDecodeHoldNoRecord) {
    const std::string good = sample().ComposeBaseInfo();
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"truncated in a group", good.substr(0, good.size() - 1)},
        {"character outside the alphabet", good.substr(0, 8) + "*" + good.substr(9)},
        {"standard alphabet's pad", "AAAA===="},
        {"too long", std::string(SealInfo::kMaxBaseInfo + 4, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SealInfo r = sample();
        // A text that fails to decode, or is longer than kMaxBaseInfo, is refused whole:
        // ParseBaseInfo returns false and no field of the sample changes.
        EXPECT_FALSE(r.ParseBaseInfo(c.text));
        EXPECT_EQ(r.sealIndex, 3);
        EXPECT_EQ(r.KeyName, "Official=seal");
    }
}

}  // namespace
}  // namespace quillon
