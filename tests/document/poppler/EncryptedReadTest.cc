// Every object of a document encrypted by qpdf, read through our security
// handler with either password, equals what qpdf itself decrypts: strings,
// stream data (still compressed), members of object streams, a metadata
// stream left in clear and the encryption dictionary kept as stored.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::bytesOf;

// The document with secrets, and a note on its page.
std::string plainPdf() {
    return test::secretsPdf(true);
}

// Parses qpdf's text form of one object with our parser (no document).
struct Parsed {
    // Holds the bytes the memory stream reads in place; declared before obj, so it is filled
    // before the constructor builds the stream over its buffer, and it lives as long as obj does.
    std::string text;
    Object* obj = nullptr;
    explicit Parsed(std::string t) : text(std::move(t)) {
        // A memory stream over the whole text, from offset 0 for its full size, with no stream
        // dictionary.
        auto* mem = new MemStream(reinterpret_cast<unsigned char*>(text.data()), 0,
                                  int64_t(text.size()), nullptr);
        // No cross-reference table is given, which is enough here because differ compares
        // references by number and generation and never fetches them.
        Parser parser(nullptr, new Lexer(nullptr, static_cast<Stream*>(mem)), false, false);
        obj = parser.getObj(nullptr);
    }
    ~Parsed() { Object::dispose(&obj); }
};

// Empty when equal, else where they differ. Strings compare by bytes
// (literal or hexadecimal is a matter of writing), numbers by value.
std::string differ(Object* ours, Object* theirs, const std::string& at, int depth = 0) {
    // Caps recursion at 50 levels of arrays and dictionaries and reports the path reached, instead
    // of descending further.
    if (depth > 50) return at + ": too deep";
    // Numbers are compared before types, so an integer in one form and a real in the other still
    // match: 3 and 3.0 differ by 0, below 1e-9.
    if (ours->isNum() && theirs->isNum())
        return std::fabs(ours->getNum() - theirs->getNum()) < 1e-9 ? "" : at + ": number";
    if (ours->getType() != theirs->getType())
        return at + ": " + Object::typeName(ours->getType()) + " vs " +
               Object::typeName(theirs->getType());
    switch (ours->getType()) {
        case objBool:
            return ours->getBool() == theirs->getBool() ? "" : at + ": bool";
        case objString:
            // Compares raw bytes, so (AB) written literally and <4142> written in hexadecimal
            // compare equal.
            return bytesOf(ours->getString()) == bytesOf(theirs->getString()) ? ""
                                                                              : at + ": string";
        case objName:
            return std::strcmp(ours->getName(), theirs->getName()) == 0 ? "" : at + ": name";
        case objRef:
            return ours->getRefNum() == theirs->getRefNum() &&
                           ours->getRefGen() == theirs->getRefGen()
                       ? ""
                       : at + ": reference";
        case objArray: {
            if (ours->arrayLength() != theirs->arrayLength()) return at + ": array length";
            for (int i = 0; i < ours->arrayLength(); ++i) {
                // The NF accessors leave references unresolved, so a reference inside an array is
                // compared as a reference, with a path such as "object 7[2]".
                std::string d = differ(ours->arrayGetNF(i), theirs->arrayGetNF(i),
                                       at + "[" + std::to_string(i) + "]", depth + 1);
                if (!d.empty()) return d;
            }
            return "";
        }
        case objDict: {
            // Sizes are checked first. Then each of our keys is looked up by name in theirs, so
            // key order does not matter. The path grows as "object 4/Key".
            if (ours->dictLength() != theirs->dictLength()) return at + ": dictionary size";
            for (int i = 0; i < ours->dictLength(); ++i) {
                const char* key = ours->dictGetKey(i);
                std::string d = differ(ours->dictGetValNF(i), theirs->dictGetNF(key),
                                       at + "/" + key, depth + 1);
                if (!d.empty()) return d;
            }
            return "";
        }
        // Any other type that matches compares equal. For a stream the caller passes only its
        // dictionary and compares the data separately.
        default:
            return "";
    }
}

// Reads a stream's data from its undecoded stream, which is what qpdf's --raw-stream-data prints.
// reset starts it from the first byte, and getChar returns a negative value at the end.
std::string storedData(Object* stream) {
    Stream* s = stream->getStream()->getUndecodedStream();
    s->reset();
    std::string out;
    for (int c; (c = s->getChar()) >= 0;) out += char(c);
    return out;
}

// encrypt holds the arguments given to qpdf: user password, owner password, key length, then
// options. metadataInClear means the XMP packet must be readable in the encrypted file.
struct Fixture {
    const char* name;
    std::vector<std::string> encrypt;
    bool metadataInClear;
};

TEST(EncryptedRead, EveryObjectEqualsQpdfsDecryption) {
    // Each fixture is written twice, without and with object streams, and each copy is read with
    // both passwords: 4 × 2 × 2 = 16 reads.
    const std::vector<Fixture> fixtures = {
        {"R2 40-bit RC4", {"user", "owner", "40"}, false},
        {"R3 128-bit RC4", {"user", "owner", "128", "--use-aes=n"}, false},
        {"R4 AESV2", {"user", "owner", "128", "--use-aes=y"}, false},
        {"R4 AESV2 clear metadata",
         {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"},
         true},
    };
    test::TempDir dir;
    // The plain file is written once; every pass encrypts it again into the same enc.pdf,
    // replacing the previous one.
    test::writeFile(dir / "plain.pdf", plainPdf());
    for (const Fixture& f : fixtures) {
        for (const char* objectStreams :
             {"--object-streams=disable", "--object-streams=generate"}) {
            const auto path = dir / "enc.pdf";
            const auto made =
                test::qpdfEncrypt(dir / "plain.pdf", path, f.encrypt, {objectStreams});
            ASSERT_EQ(made.exitCode, 0) << made.err;
            const std::string bytes = test::readFile(path);
            if (f.metadataInClear) {
                // Finding the XMP tag in the raw file bytes only holds if the metadata stream was
                // left unencrypted.
                EXPECT_NE(bytes.find("<x:xmpmeta"), std::string::npos) << "metadata in clear";
            }

            for (const char* password : {"user", "owner"}) {
                SCOPED_TRACE(std::string(f.name) + " " + objectStreams + " " + password);
                const GString pw(password);
                // The stream reads bytes in place, and bytes is declared in the enclosing loop
                // body, so it lives as long as xref.
                XRef xref(new VirtualMemStream(bytes.data(), int64_t(bytes.size()), nullptr),
                          nullptr, &pw);
                ASSERT_TRUE(xref.isOk()) << xref.getErrorCode();
                int compared = 0;
                // Entry 0 is skipped. Entries that are absent or have type 0 are not compared
                // either.
                for (int num = 1; num < xref.getNumEntries(); ++num) {
                    const XRefEntry* e = xref.findEntry(num);
                    if (!e || e->type == 0) continue;
                    Object* ours = xref.fetch(num);
                    // Object and cross-reference streams are containers qpdf
                    // rebuilds on every write; their members are compared.
                    if (e->kind == xrefKindObjStm || e->kind == xrefKindXRef) continue;
                    const std::string n = std::to_string(num);
                    std::string pw = "--password=";
                    pw += password;
                    const auto shown = test::qpdfShowObject(path, num, {pw});
                    ASSERT_EQ(shown.exitCode, 0) << shown.err;
                    // For a stream qpdf says so before the dictionary.
                    const std::string prefix = "Object is stream.  Dictionary:\n";
                    // qpdf's text is parsed after the stream prefix is stripped, if the text
                    // starts with it.
                    Parsed theirs(shown.out.compare(0, prefix.size(), prefix) == 0
                                      ? shown.out.substr(prefix.size())
                                      : shown.out);
                    // For a stream only the dictionary goes through differ; its data is compared
                    // below.
                    Object* dict = ours->isStream() ? ours->streamGetDict() : ours;
                    EXPECT_EQ(differ(dict, theirs.obj, "object " + n), "") << shown.out;
                    if (ours->isStream()) {
                        const auto raw = test::qpdfShowObject(path, num, {"--raw-stream-data", pw});
                        EXPECT_EQ(storedData(ours), raw.out) << "stream " << n;
                    }
                    ++compared;
                }
                // At least 9 objects must be compared on each read, so a loop that skipped nearly
                // every entry would fail.
                EXPECT_GE(compared, 9);
            }
        }
    }
}

// An R6 (AES-256) document is not understood: no password could open it, so
// none is asked for; it fails with the password error, marked as a method
// not understood, and reads as nothing.
TEST(EncryptedRead, AesTwoFiftySixFailsWithoutPrompts) {
    test::TempDir dir;
    test::writeFile(dir / "plain.pdf", plainPdf());
    const auto made =
        test::qpdfEncrypt(dir / "plain.pdf", dir / "r6.pdf", {"user", "owner", "256"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string bytes = test::readFile(dir / "r6.pdf");
    int prompts = 0;
    // The prompt counts its calls and answers the user password for both fields. It is static, so
    // it is set just before the XRef is built and cleared right after, so later tests do not see
    // it.
    SecurityHandler::setAuthPrompt([&](const char*) -> StandardAuthData* {
        ++prompts;
        const GString pw("user");
        return new StandardAuthData(&pw, &pw);
    });
    const GString pw("user");
    XRef xref(new VirtualMemStream(bytes.data(), int64_t(bytes.size()), nullptr), nullptr, &pw);
    SecurityHandler::setAuthPrompt(nullptr);
    EXPECT_FALSE(xref.isOk());
    EXPECT_EQ(xref.getErrorCode(), 4);
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(xref.isEncryptionUnsupported());
    // Every entry is still fetched after the failure. Cross-reference streams are skipped because
    // PDF leaves them unencrypted. Every other stream must read no data.
    for (int num = 1; num < xref.getNumEntries(); ++num) {
        Object* o = xref.fetch(num);
        if (o->isStream() && o->streamGetDict()->dictGetNF("Type")->isNameNamed("XRef")) continue;
        if (o->isStream()) {
            EXPECT_EQ(storedData(o), "") << num;
        }
    }
}

}  // namespace
}  // namespace quillon
