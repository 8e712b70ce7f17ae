// The certificate information functions and the signature fields of a
// document: CertInfo filled from the signer only when a check holds (or
// read unchecked), the validity text in local time, byte ranges checked
// against the file before they are read, and coverage of the whole file.
// The signed documents come from tests/fixtures/make_signed_fixtures.py.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/crypto/Sha1.h"
#include "document/PDFDoc.h"
#include "seals/CertInfoFunctions.h"
#include "seals/SignatureFieldCheck.h"
#include "support/PdfDocFile.h"
#include "support/SignedFixtures.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The two ranges and the signature of the one signature of a fixture file.
struct SignedFile {
    std::string bytes;
    int64_t range[4] = {};
    std::string signature;
};

SignedFile signedFile(const char* name) {
    SignedFile f;
    f.bytes = test::readFile(test::signedFixtures() / name);
    const size_t at = f.bytes.find("/ByteRange [");
    EXPECT_NE(at, std::string::npos);
    long long r[4] = {};
    EXPECT_EQ(std::sscanf(f.bytes.c_str() + at, "/ByteRange [%lld %lld %lld %lld]", &r[0], &r[1],
                          &r[2], &r[3]),
              4);
    for (int i = 0; i < 4; ++i) f.range[i] = r[i];
    const std::string hex =
        f.bytes.substr(static_cast<size_t>(r[1] + 1), static_cast<size_t>(r[2] - r[1] - 2));
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        f.signature += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return f;
}

int verifyRanges(const std::string& bytes, const int64_t r[4], const std::string& signature,
                 CertInfo* info) {
    const char* pieces[2] = {bytes.data() + r[0], bytes.data() + r[2]};
    const size_t lengths[2] = {static_cast<size_t>(r[1]), static_cast<size_t>(r[3])};
    return VerifyDetachedSignature(2, pieces, lengths, signature.data(), signature.size(), info);
}

std::u16string u(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

TEST(CertInfo, DetachedSignatureFillsTheRecordOnlyWhenItHolds) {
    const SignedFile f = signedFile("whole.pdf");
    CertInfo info;
    ASSERT_EQ(verifyRanges(f.bytes, f.range, f.signature, &info), 1);
    EXPECT_EQ(info.displayName, u("Quillon Test Signer"));
    EXPECT_EQ(info.signerName, u("Quillon Test Signer"));
    EXPECT_EQ(info.serialText, u("01 a2 b3 c4 d5"));
    ASSERT_TRUE(info.validityText);
    EXPECT_EQ(info.validityText->rfind(u"DT: ", 0), 0u);

    // Changed bytes, or ranges moved by one: 0, the record as it was.
    std::string changed = f.bytes;
    changed[static_cast<size_t>(f.range[2]) + 10] ^= 1;
    const int64_t shifted[4] = {f.range[0], f.range[1] - 1, f.range[2], f.range[3]};
    CertInfo untouched;
    untouched.displayName = u"before";
    EXPECT_EQ(verifyRanges(changed, f.range, f.signature, &untouched), 0);
    EXPECT_EQ(verifyRanges(f.bytes, shifted, f.signature, &untouched), 0);
    EXPECT_EQ(untouched.displayName, u"before");
    EXPECT_FALSE(untouched.serialText);
}

TEST(CertInfo, SignedMessageAsksForRoomFirst) {
    const SignedFile f = signedFile("sha1.pdf");
    CSHA1 sha1;
    sha1.Update(reinterpret_cast<const unsigned char*>(f.bytes.data()),
                static_cast<size_t>(f.range[1]));
    sha1.Update(reinterpret_cast<const unsigned char*>(f.bytes.data() + f.range[2]),
                static_cast<size_t>(f.range[3]));
    sha1.Final();
    unsigned char digest[20];
    ASSERT_TRUE(sha1.GetHash(digest, sizeof digest, false));

    CertInfo info;
    size_t size = 0;
    EXPECT_EQ(VerifySignedMessage(f.signature.data(), f.signature.size(), nullptr, &size, &info),
              0);
    EXPECT_EQ(size, 20u);
    EXPECT_FALSE(info.displayName);
    char content[20];
    size = 19;
    EXPECT_EQ(VerifySignedMessage(f.signature.data(), f.signature.size(), content, &size, &info),
              0);
    EXPECT_EQ(size, 20u);
    size = sizeof content;
    ASSERT_EQ(VerifySignedMessage(f.signature.data(), f.signature.size(), content, &size, &info),
              1);
    EXPECT_EQ(std::string(content, size), std::string(reinterpret_cast<char*>(digest), 20));
    EXPECT_EQ(info.displayName, u("Quillon Test Signer"));
}

TEST(CertInfo, ReadSignerCertInfoLeavesTheRecordWhenItCannotRead) {
    const SignedFile f = signedFile("whole.pdf");
    const std::string certificate = test::readFile(test::signedFixtures() / "signer.pem");
    const std::string notMessages[] = {"", "garbage", f.signature.substr(0, 40), certificate};
    for (const std::string& m : notMessages) {
        CertInfo info;
        info.signerName = u"kept";
        ReadSignerCertInfo(m.data(), m.size(), &info);
        EXPECT_EQ(info.signerName, u"kept");
        EXPECT_FALSE(info.displayName);
    }
    CertInfo info;
    ReadSignerCertInfo(f.signature.data(), f.signature.size(), &info);
    EXPECT_EQ(info.signerName, u("Quillon Test Signer"));
    EXPECT_EQ(GetCertFirstName(nullptr, &info), 0);
    SignerCertificate cert;
    EXPECT_EQ(GetCertSerialText(&cert, nullptr), 0);
}

TEST(CertInfo, ValidityTextInLocalTime) {
    struct Case {
        const char* tz;
        const char* text;
    };
    // Valid from 2010-02-01 08:05 to 2012-01-31 23:59 UTC.
    const int64_t from = 1265011500;
    const int64_t to = 1328054340;
    const Case cases[] = {
        {"UTC0", "DT: 02/01/2010  08:05 TO 01/31/2012  23:59"},
        {"CST-8", "DT: 02/01/2010  16:05 TO 02/01/2012  07:59"},
        {"EST5", "DT: 02/01/2010  03:05 TO 01/31/2012  18:59"},
    };
    for (const Case& c : cases) {
        test::ScopedEnv zone("TZ", std::string(c.tz));
        tzset();
        EXPECT_EQ(certValidityText(from, to), u(c.text)) << c.tz;
    }
    tzset();
}

TEST(SignatureFieldCheck, ByteRangesAreCheckedBeforeTheyAreRead) {
    // A file of 100 bytes whose hole, bytes 40 to 59, holds "<" 18 hex ">":
    // the nine bytes of the signature's Contents.
    std::string file(100, 'x');
    file.replace(40, 20, "<" + std::string(18, 'A') + ">");
    const std::string contents(9, '\xAA');
    struct Case {
        std::vector<int64_t> r;
        bool sound;
        bool whole;
    };
    const Case cases[] = {
        {{0, 40, 60, 40}, true, true},
        {{0, 40, 60, 39}, true, false},  // the last byte left out
        {{1, 39, 60, 40}, true, false},  // the first byte left out
        {{0, 41, 60, 40}, true, false},  // the hole is not the string
        {{0, 40, 59, 41}, true, false},
        {{0, 60, 60, 40}, true, false},   // no hole
        {{0, 40, 60, 41}, false, false},  // past the end
        {{0, 61, 60, 40}, false, false},  // overlapping
        {{60, 40, 0, 40}, false, false},  // out of order
        {{-1, 41, 60, 40}, false, false},
        {{0, -5, 60, 40}, false, false},
        {{0, 40, INT64_MAX, 1}, false, false},
        {{0, 40, 60, INT64_MAX}, false, false},
        // The end of the second range is b1 + l1: here 100, the file's size.
        {{10, 30, 60, 40}, true, false},
        // One range: the bytes before the hole, or the whole file with the
        // signature inside what it signs.
        {{0, 40}, true, false},
        {{0, 100}, true, false},
        {{0, 101}, false, false},
        // More than two: adjacent ranges around the one hole are the whole
        // file; a second hole is not.
        {{0, 20, 20, 20, 60, 40}, true, true},
        {{0, 20, 21, 19, 60, 40}, true, false},
        {{0, 40, 60, 20, 90, 10}, true, false},
        {{0, 40, 60, 20, 70, 30}, false, false},  // back over the second range
        // Not pairs, or none.
        {{}, false, false},
        {{0, 40, 60}, false, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const int64_t n : c.r) trace += std::to_string(n) + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(SignatureFieldCheck::rangesSound(c.r, 100), c.sound);
        EXPECT_EQ(SignatureFieldCheck::coversWholeFile(c.r, file, contents), c.whole);
    }
    const std::vector<int64_t> whole = {0, 40, 60, 40};
    std::string other = file;
    other[45] = 'g';
    EXPECT_FALSE(SignatureFieldCheck::coversWholeFile(whole, other, contents));
    // The hole must hold this signature's own Contents, not another string.
    EXPECT_FALSE(SignatureFieldCheck::coversWholeFile(whole, file, std::string(9, '\xAB')));
    EXPECT_FALSE(SignatureFieldCheck::coversWholeFile(whole, file, std::string(8, '\xAA')));
    // An odd count of digits: the last one is the high half of a byte.
    std::string odd = file;
    odd.replace(40, 20, "<" + std::string(17, 'A') + "0>");
    EXPECT_TRUE(SignatureFieldCheck::coversWholeFile(whole, odd, contents.substr(0, 8) + "\xA0"));
    const std::vector<int64_t> oddRange = {0, 40, 59, 41};
    odd.replace(40, 20, "<" + std::string(17, 'A') + ">x");
    EXPECT_TRUE(
        SignatureFieldCheck::coversWholeFile(oddRange, odd, contents.substr(0, 8) + "\xA0"));
    EXPECT_FALSE(SignatureFieldCheck::coversWholeFile(oddRange, odd, contents));
}

TEST(SignatureFieldCheck, FieldsOfSignedDocuments) {
    struct Expected {
        const char* field;
        const char* subFilter;
        bool sound;
        bool verified;
        bool whole;
        int revision;
        int revisions;
    };
    struct Case {
        const char* file;
        std::vector<Expected> fields;
    };
    const Case cases[] = {
        {"whole.pdf", {{"Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"appended.pdf", {{"Signature1", "adbe.pkcs7.detached", true, true, false, 0, 1}}},
        {"tampered.pdf", {{"Signature1", "adbe.pkcs7.detached", true, false, true, 0, 0}}},
        {"sha1.pdf", {{"Signature1", "adbe.pkcs7.sha1", true, true, true, 0, 0}}},
        {"cades.pdf", {{"Signature1", "ETSI.CAdES.detached", true, true, true, 0, 0}}},
        {"range-past-end.pdf", {{"Signature1", "adbe.pkcs7.detached", false, false, false, 0, 0}}},
        {"range-swapped.pdf", {{"Signature1", "adbe.pkcs7.detached", false, false, false, 0, 0}}},
        {"two-signatures.pdf",
         {{"Signature1", "adbe.pkcs7.detached", true, true, false, 0, 1},
          {"Signature2", "adbe.pkcs7.detached", true, true, true, 1, 1}}},
        // However the field is reached, it is listed once, under its name.
        {"no-widget.pdf", {{"Group.Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"widget-named.pdf", {{"Group.Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"widget-unnamed.pdf", {{"Group", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"annots-indirect.pdf", {{"Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"annots-parent-loop.pdf",
         {{"Outer.Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        {"kids-loop.pdf",
         {{"Outer.Inner.Signature1", "adbe.pkcs7.detached", true, true, true, 0, 0}}},
        // Holds over the bytes before its hole, and no more.
        {"single-range.pdf", {{"Signature1", "adbe.pkcs7.detached", true, true, false, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto doc = test::openPdfDoc(test::signedFixtures() / c.file);
        ASSERT_TRUE(doc->isOk());
        const std::vector<SignatureFieldState> got = SignatureFieldCheck::checkDocument(doc.get());
        ASSERT_EQ(got.size(), c.fields.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Expected& e = c.fields[i];
            EXPECT_EQ(got[i].fieldName, u(e.field));
            EXPECT_EQ(got[i].subFilter, e.subFilter);
            EXPECT_EQ(got[i].rangesSound, e.sound);
            EXPECT_EQ(got[i].verified, e.verified);
            EXPECT_EQ(got[i].coversWholeFile, e.whole);
            if (e.sound) {
                EXPECT_EQ(got[i].revision, e.revision);
                EXPECT_EQ(got[i].revisions, e.revisions);
            }
            // Named in every case: read from the message unchecked.
            EXPECT_EQ(got[i].signer.displayName, u("Quillon Test Signer"));
            ASSERT_TRUE(got[i].signingTime);
            EXPECT_EQ(got[i].signingTime->year, 2026);
            EXPECT_EQ(got[i].signingTime->hour, 12);
        }
    }
    auto unsignedDoc = test::openPdfDoc(test::samplePdf());
    EXPECT_TRUE(SignatureFieldCheck::checkDocument(unsignedDoc.get()).empty());
    EXPECT_TRUE(SignatureFieldCheck::checkDocument(nullptr).empty());
}

}  // namespace
}  // namespace quillon
