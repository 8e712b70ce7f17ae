// Encrypted documents: the crypt streams against OpenSSL, and the standard
// security handler against files encrypted by qpdf (opening with either
// password, the prompts, permissions, unsupported methods) and against an
// independent encryptor for crypt-filter key lengths given in bits; setting
// and removing passwords.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/CryptStream.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "support/OpenSslLegacy.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Bytes = std::string;

// ---- OpenSSL as the oracle ------------------------------------------------------

Bytes opensslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& in,
                    bool encrypt, bool padding) {
    // Runs one OpenSSL cipher over `in` in a single pass. The cipher is initialised twice: first
    // without a key, so the key length can be set for variable-length ciphers such as RC4 with
    // 5-byte keys, then with the key and the vector. Each step returns 1 on success, and the `&&`
    // chain stops at the first failure. A failure is reported as a test failure naming the cipher,
    // and an empty result is returned.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // With padding on, the final call can add at most one 16-byte block, so 32 spare bytes cover
    // any output.
    Bytes out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // An empty `iv` is passed as nullptr, which is how the RC4 calls, which take no vector, are
    // made.
    bool ok =
        cipher && EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt) == 1 &&
        EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) == 1 &&
        EVP_CipherInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data()),
                          encrypt) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx, o, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         int(in.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, o + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    EXPECT_TRUE(ok) << name;
    // The result keeps only what the update and final calls wrote, so encrypting 16 bytes with AES
    // padding gives 32 bytes here.
    out.resize(ok ? size_t(n1 + n2) : 0);
    return out;
}

// MD5 through OpenSSL, used to compute object keys independently of the handler; the digest is 16
// bytes.
Bytes opensslMd5(const Bytes& in) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(in.data(), in.size(), md, &len, EVP_md5(), nullptr);
    return Bytes(reinterpret_cast<char*>(md), len);
}

// Deterministic test bytes: byte i is (31·i + 7·seed + 3) mod 256. For example, seed 0 starts 3,
// 34, 65, and seed 3 starts 24, 55. Different seeds give different data of the same length.
Bytes pattern(size_t n, int seed) {
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = char((i * 31 + size_t(seed) * 7 + 3) & 0xFF);
    return b;
}

// Every byte a stage delivers after a reset.
Bytes drain(Stream* s) {
    // Resetting first means every call reads the whole stage from its beginning, which several
    // tests rely on to compare a first and a second pass; getChar returns a negative value at the
    // end.
    s->reset();
    Bytes out;
    for (int c; (c = s->getChar()) >= 0;) out += char(c);
    return out;
}

// A memory stream over a copy the caller keeps alive.
Stream* memOver(Bytes& bytes) {
    return new MemStream(reinterpret_cast<unsigned char*>(bytes.data()), 0, int64_t(bytes.size()),
                         nullptr);
}

// A fixed 16-byte file key; each case uses only its first keyLength bytes, as a shorter file key
// would.
const Bytes kFileKey = "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98\x76\x54\x32\x10";

// The object key the standard prescribes, computed with OpenSSL's MD5.
Bytes expectedObjectKey(int keyLength, CryptAlgorithm algorithm, int num, int gen) {
    // The key material is laid out by hand: the file key, the low three bytes of the object number
    // and the low two of the generation, each least significant first. For example, num 0x123456
    // and gen 0x0201 append 56 34 12 01 02. AES then appends the four salt bytes.
    Bytes material = kFileKey.substr(0, size_t(keyLength));
    material += char(num & 0xFF);
    material += char((num >> 8) & 0xFF);
    material += char((num >> 16) & 0xFF);
    material += char(gen & 0xFF);
    material += char((gen >> 8) & 0xFF);
    if (algorithm == cryptAES) material += "sAlT";
    // The object key is the MD5 digest cut to keyLength + 5 bytes, at most 16: 5 gives 10, 7 gives
    // 12, and 11 or 16 give 16.
    return opensslMd5(material).substr(0, size_t(std::min(keyLength + 5, 16)));
}

const unsigned char* fileKey() {
    return reinterpret_cast<const unsigned char*>(kFileKey.data());
}

// ---- Crypt streams ---------------------------------------------------------------

TEST(CryptStream, ObjectKeysFollowAlgorithm31) {
    // The cases cover 40-bit and 128-bit RC4, AES, an odd length of 7, and numbers whose upper
    // bytes matter: 8388607 is 0x7FFFFF, filling all three number bytes, and 65535 fills both
    // generation bytes.
    struct Case {
        int keyLength;
        CryptAlgorithm algorithm;
        int num, gen;
    } cases[] = {{5, cryptRC4, 1, 0},
                 {16, cryptRC4, 12, 0},
                 {16, cryptAES, 12, 0},
                 {7, cryptAES, 0x123456, 0x0201},
                 {11, cryptRC4, 8388607, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Sixteen bytes is the longest object key any key length can produce.
        unsigned char key[16];
        const int n =
            CryptStream::makeObjectKey(fileKey(), c.keyLength, c.algorithm, c.num, c.gen, key);
        const Bytes expected = expectedObjectKey(c.keyLength, c.algorithm, c.num, c.gen);
        // The length is checked first, so a wrong cut is reported as such rather than as a byte
        // mismatch.
        ASSERT_EQ(size_t(n), expected.size());
        EXPECT_EQ(Bytes(reinterpret_cast<char*>(key), size_t(n)), expected);
    }
}

TEST(CryptStream, Rc4BothWaysMatchesOpenSsl) {
    // OpenSSL 3 keeps RC4 in its legacy provider, so fetching "RC4" below would fail without it;
    // the test stops here if it cannot be loaded.
    ASSERT_TRUE(test::loadLegacyProvider());
    for (int keyLength : {5, 16}) {
        // The lengths cover empty data and sizes on both sides of a 16-byte boundary, though RC4
        // itself has no blocks.
        for (size_t n : {0, 1, 15, 16, 17, 300}) {
            SCOPED_TRACE(std::to_string(keyLength) + "/" + std::to_string(n));
            Bytes plain = pattern(n, keyLength);
            const Bytes key = expectedObjectKey(keyLength, cryptRC4, 9, 0);
            // RC4 is its own inverse, so OpenSSL's encryption with the same object key (object 9,
            // generation 0) is both the expected ciphertext and valid stored data.
            const Bytes expected = opensslCipher("RC4", key, "", plain, true, false);

            Retained<Stream> enc(
                new EncryptStream(memOver(plain), fileKey(), cryptRC4, keyLength, 9, 0));
            EXPECT_EQ(drain(enc.get()), expected);
            // This is a mutable copy, because memOver needs a buffer it can point into and
            // `expected` is const.
            Bytes stored = expected;
            Retained<Stream> dec(
                new DecryptStream(memOver(stored), fileKey(), cryptRC4, keyLength, 9, 0));
            EXPECT_EQ(drain(dec.get()), plain);
            // A second pass starts the keystream again.
            EXPECT_EQ(drain(dec.get()), plain);
        }
    }
}

TEST(CryptStream, AesWritesVectorDataAndPaddingAsOpenSslReadsThem) {
    for (size_t n : {0, 1, 15, 16, 17, 32, 100}) {
        SCOPED_TRACE(n);
        Bytes plain = pattern(n, 3);
        const Bytes key = expectedObjectKey(16, cryptAES, 4, 0);
        Retained<Stream> enc(new EncryptStream(memOver(plain), fileKey(), cryptAES, 16, 4, 0));
        // Stored bytes come out as a 16-byte vector followed by the CBC data.
        const Bytes stored = drain(enc.get());
        // The vector, then the data padded to whole blocks (a whole block of
        // padding after data of whole blocks).
        ASSERT_EQ(stored.size(), 16 + (n / 16 + 1) * 16);
        // OpenSSL decrypts with the first 16 stored bytes as the vector and with padding checks
        // on, so bad padding would fail the call inside opensslCipher.
        EXPECT_EQ(
            opensslCipher("AES-128-CBC", key, stored.substr(0, 16), stored.substr(16), false, true),
            plain);

        // OpenSSL's encryption with a vector of our choice reads back.
        const Bytes iv = pattern(16, 99);
        // The vector is put in front of the ciphertext, in the same layout the decryptor expects
        // for stored AES data.
        Bytes theirs = iv + opensslCipher("AES-128-CBC", key, iv, plain, true, true);
        Retained<Stream> dec(new DecryptStream(memOver(theirs), fileKey(), cryptAES, 16, 4, 0));
        EXPECT_EQ(drain(dec.get()), plain);
    }
}

TEST(CryptStream, AesVectorsAreFreshForEveryEncryption) {
    Bytes plain = pattern(40, 1);
    // The same stage is drained twice, so the two outputs differ only because each reset draws a
    // new vector.
    Retained<Stream> enc(new EncryptStream(memOver(plain), fileKey(), cryptAES, 16, 4, 0));
    const Bytes first = drain(enc.get());
    const Bytes second = drain(enc.get());
    // The sizes match because the length of the padding depends only on the 40 plain bytes.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
    EXPECT_NE(first, second);
}

// Decrypting AES data that does not end the way PKCS#5 padding would.
TEST(CryptStream, AesDecryptionOfOddEndings) {
    const Bytes key = expectedObjectKey(16, cryptAES, 4, 0);
    const Bytes iv = pattern(16, 5);
    // Without padding, the last plain byte is whatever the data ends with, and the decryptor reads
    // it as the pad count.
    auto blocks = [&](const Bytes& plain) {  // raw CBC, no padding
        return iv + opensslCipher("AES-128-CBC", key, iv, plain, true, false);
    };
    // Both inputs are 32 bytes, two whole blocks, as raw CBC needs. A final 0 keeps all 32 bytes.
    Bytes lastByteZero = pattern(31, 2) + '\0';
    // This input ends in 0x20, that is 32, which is above 16, so the decryptor drops the whole
    // last block and only the first 16 bytes remain.
    Bytes lastByteBig = pattern(16, 2) + pattern(15, 4) + '\x20';
    struct Case {
        const char* what;
        Bytes stored;
        Bytes expected;
    } cases[] = {
        {"shorter than the vector", iv.substr(0, 10), ""},
        {"only the vector", iv, ""},
        {"pad count 0 keeps the whole block", blocks(lastByteZero), lastByteZero},
        {"pad count above 16 drops the block", blocks(lastByteBig), pattern(16, 2)},
        // The block before it is then not the last one: its padding stays.
        {"a partial block at the end is dropped",
         iv + opensslCipher("AES-128-CBC", key, iv, pattern(20, 6), true, true) + "abc",
         pattern(20, 6) + Bytes(12, '\x0c')},
    };
    // The loop variable is not const because memOver needs a mutable buffer.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Retained<Stream> dec(new DecryptStream(memOver(c.stored), fileKey(), cryptAES, 16, 4, 0));
        EXPECT_EQ(drain(dec.get()), c.expected);
    }
}

TEST(CryptStream, CopiesReadIndependentlyFromTheStart) {
    // Generation 1 is used so that the generation bytes of the object key are not zero.
    for (CryptAlgorithm algorithm : {cryptRC4, cryptAES}) {
        SCOPED_TRACE(int(algorithm));
        Bytes plain = pattern(70, 8);
        Retained<Stream> enc(new EncryptStream(memOver(plain), fileKey(), algorithm, 16, 3, 1));
        Bytes stored = drain(enc.get());
        Retained<Stream> dec(new DecryptStream(memOver(stored), fileKey(), algorithm, 16, 3, 1));
        // The original is read 20 bytes in before copying, so the copy has to start again from the
        // beginning on its own to match the whole plain text.
        dec->reset();
        for (int i = 0; i < 20; ++i) dec->getChar();
        Retained<Stream> copy(dec->copy(nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getKind(), streamDecrypt);
        EXPECT_EQ(drain(copy.get()), plain);
        // The stored data of a decrypting stage is its plain data.
        EXPECT_EQ(dec->getUndecodedStream(), dec.get());
    }
}

// ---- Documents encrypted by qpdf -------------------------------------------------

// The document with secrets, its ID fixed.
std::string plainPdf() {
    // The 16-byte ID here is the same one the Python encryptor further down writes.
    return test::secretsPdf(false,
                            "/ID [<0123456789ABCDEF0123456789ABCDEF> "
                            "<0123456789ABCDEF0123456789ABCDEF>]");
}

// qpdf's encryption of the plain document: uncompressed and without object
// streams, so that only the cipher stands between the stored bytes and the
// plain ones; or compressed, with the objects in object streams.
std::string encryptWithQpdf(const std::vector<std::string>& encryptArgs, bool compressed = false) {
    // Each call writes the plain document and qpdf's output into its own temporary directory, and
    // returns the encrypted bytes even if qpdf failed (the failure is still reported).
    test::TempDir dir;
    test::writeFile(dir / "plain.pdf", plainPdf());
    const auto r = test::qpdfEncrypt(
        dir / "plain.pdf", dir / "enc.pdf", encryptArgs,
        compressed ? std::vector<std::string>{"--object-streams=generate"}
                   : std::vector<std::string>{"--compress-streams=n", "--object-streams=disable"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return test::readFile(dir / "enc.pdf");
}

// Answers prompts from a script (nullopt cancels) and records them; the
// default hook is back once the scope ends.
class ScriptedPrompts {
  public:
    // The hook is process-wide and captures `this`, so the object must live as long as any
    // document that may prompt; the destructor clears the hook.
    explicit ScriptedPrompts(std::vector<std::optional<std::string>> answers)
        : answers_(std::move(answers)) {
        SecurityHandler::setAuthPrompt([this](const char* prompt) -> StandardAuthData* {
            asked.push_back(prompt);
            // The n-th prompt gets the n-th answer; prompts beyond the script, or a nullopt
            // answer, return nullptr, which acts as a cancel.
            const size_t i = asked.size() - 1;
            if (i >= answers_.size() || !answers_[i]) return nullptr;
            GString pw(answers_[i]->c_str());
            // The same text is offered as both owner and user password, so either kind of password
            // in the script can succeed.
            return new StandardAuthData(&pw, &pw);
        });
    }
    // Setting nullptr puts the default hook back.
    ~ScriptedPrompts() { SecurityHandler::setAuthPrompt(nullptr); }
    std::vector<std::string> asked;

  private:
    std::vector<std::optional<std::string>> answers_;
};

// The object numbers qpdf gave the plain document's objects, found by
// what they hold.
struct Layout {
    int info = 0, content = 0, metadata = 0, encrypt = 0;
};
// Reference numbers are read with dictGetNF, without fetching, so no object is loaded; Pages and
// the first page are fetched only to reach the content stream.
Layout layoutOf(XRef* xref) {
    Layout l;
    Object* trailer = xref->getTrailerDict();
    l.info = trailer->dictGetNF("Info")->getRefNum();
    l.encrypt = trailer->dictGetNF("Encrypt")->getRefNum();
    ObjSlot catalog;
    xref->getCatalog(catalog.out());
    l.metadata = catalog->dictGetNF("Metadata")->getRefNum();
    ObjSlot pages, page;
    catalog->dictGet("Pages", pages.out());
    Object* kids = pages->dictGet("Kids");
    kids->arrayGet(0, page.out());
    l.content = page->dictGetNF("Contents")->getRefNum();
    return l;
}

// A non-stream gives a marker string instead of crashing, so a failed EXPECT shows what was found.
std::string streamData(XRef* xref, int num) {
    Object* obj = xref->fetch(num);
    if (!obj->isStream()) return "<not a stream>";
    Stream* s = obj->getStream();
    return drain(s);
}

// The same marker approach is used for strings.
std::string stringOf(Object* o) {
    return o->isString() ? test::bytesOf(o->getString()) : "<not a string>";
}

// What the plain document says, read through the handler.
void expectPlainContent(XRef* xref, bool metadataInClear) {
    const Layout l = layoutOf(xref);
    // Together these checks cover a text string, a UTF-16BE string with its byte-order mark, a
    // binary string containing 0x00 and 0xFF in an array, the content stream and the metadata
    // stream.
    Object* info = xref->fetch(l.info);
    EXPECT_EQ(stringOf(info->dictGet("Title")), "Plain title");
    EXPECT_EQ(stringOf(info->dictGet("Author")), std::string("\xFE\xFF\x00\x41\x00\x42", 6));
    // The Author string was written in hex, and that form has to survive decryption.
    EXPECT_EQ(info->dictGet("Author")->getString()->getHexFlag(), 1);
    EXPECT_EQ(stringOf(info->dictGet("Keywords")->arrayGet(2)), std::string("\x00\x01\xFF", 3));
    EXPECT_EQ(streamData(xref, l.content), "BT /F1 24 Tf 72 700 Td (Secret text here) Tj ET");
    EXPECT_NE(streamData(xref, l.metadata).find("<x:xmpmeta"), std::string::npos);
    (void)metadataInClear;
}

// One qpdf encryption setting, paired with the values the handler is expected to report after
// opening; keyLength is in bytes.
struct Encryption {
    const char* name;
    std::vector<std::string> qpdfArgs;
    int version;  // as held: V4 with a known crypt filter is held as V2
    CryptAlgorithm algorithm;
    int keyLength;
    bool encryptMetadata;
};

const std::vector<Encryption>& encryptions() {
    // The five settings cover 40-bit RC4 (version 1), 128-bit RC4 both without and with a forced
    // V4 crypt filter, and AESV2 with the metadata encrypted or left in clear.
    static const std::vector<Encryption> f = {
        {"R2 40-bit RC4", {"user", "owner", "40"}, 1, cryptRC4, 5, true},
        {"R3 128-bit RC4", {"user", "owner", "128", "--use-aes=n"}, 2, cryptRC4, 16, true},
        {"R4 RC4 crypt filter",
         {"user", "owner", "128", "--use-aes=n", "--force-V4"},
         2,
         cryptRC4,
         16,
         true},
        {"R4 AESV2", {"user", "owner", "128", "--use-aes=y"}, 2, cryptAES, 16, true},
        {"R4 AESV2 clear metadata",
         {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"},
         2,
         cryptAES,
         16,
         false},
    };
    return f;
}

TEST(StandardSecurityHandler, OpensQpdfFilesWithEitherPassword) {
    for (const Encryption& f : encryptions()) {
        const std::string bytes = encryptWithQpdf(f.qpdfArgs);
        for (const char* password : {"user", "owner"}) {
            SCOPED_TRACE(std::string(f.name) + " / " + password);
            // With an empty script any prompt would cancel, and `asked` must stay empty: the given
            // password alone has to open the file.
            ScriptedPrompts prompts({});
            auto xref = test::openXRef(bytes, password);
            ASSERT_TRUE(xref->isOk()) << xref->getErrorCode();
            EXPECT_TRUE(prompts.asked.empty());
            auto* h = dynamic_cast<StandardSecurityHandler*>(xref->getSecurityHandler());
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->getEncVersion(), f.version);
            EXPECT_EQ(h->getEncAlgorithm(), f.algorithm);
            EXPECT_EQ(h->getFileKeyLength(), f.keyLength);
            EXPECT_EQ(h->getEncryptMetadata(), f.encryptMetadata);
            // Only the owner password sets the owner flag; the user password opens the file
            // without it.
            const bool owner = std::string(password) == "owner";
            EXPECT_EQ(h->getOwnerPasswordOk(), owner);
            EXPECT_EQ(xref->getOwnerPasswordOk(), owner);
            expectPlainContent(xref.get(), !f.encryptMetadata);
            // The encryption dictionary's own strings stay as stored.
            Object* enc = xref->fetch(layoutOf(xref.get()).encrypt);
            // O is 32 bytes as stored. With AES, decrypting a 32-byte string would leave at most
            // 16 bytes, so the length shows the handler skipped the encryption dictionary's
            // strings.
            EXPECT_EQ(enc->dictGet("O")->getString()->getLength(), 32);
        }
    }
}

TEST(StandardSecurityHandler, CompressedObjectStreamsAreDecryptedThenDecoded) {
    // The object streams, the cross-reference stream (stored in clear) and
    // the content, each deflated: read by the file layer alone.
    for (const Encryption& f : encryptions()) {
        SCOPED_TRACE(f.name);
        const std::string bytes = encryptWithQpdf(f.qpdfArgs, true);
        // This makes sure qpdf really produced object streams, so the test is not passing on a
        // file without them.
        ASSERT_NE(bytes.find("/ObjStm"), std::string::npos);
        auto xref = test::openXRef(bytes, "user");
        ASSERT_TRUE(xref->isOk()) << xref->getErrorCode();
        EXPECT_TRUE(xref->hadXRefStream());
        expectPlainContent(xref.get(), !f.encryptMetadata);
    }
}

TEST(StandardSecurityHandler, EmptyUserPasswordOpensWithoutPrompt) {
    // The user password is empty, so the file has to open with no password given and no prompt.
    const std::string bytes = encryptWithQpdf({"", "owner", "128", "--use-aes=y"});
    ScriptedPrompts prompts({});
    auto xref = test::openXRef(bytes, nullptr);
    ASSERT_TRUE(xref->isOk());
    EXPECT_TRUE(prompts.asked.empty());
    // An empty user password gives no owner rights.
    EXPECT_FALSE(xref->getOwnerPasswordOk());
    expectPlainContent(xref.get(), false);
}

TEST(StandardSecurityHandler, PromptsUpToThreeTimesAndStopsAtCancel) {
    const std::string bytes = encryptWithQpdf({"user", "owner", "128", "--use-aes=y"});
    using A = std::vector<std::optional<std::string>>;
    struct Case {
        const char* what;
        const char* given;
        A answers;
        bool ok;
        size_t prompts;
        bool owner;
    } cases[] = {
        {"right password given", "user", {}, true, 0, false},
        {"no password, right answer", nullptr, {"user"}, true, 1, false},
        {"wrong given, owner on the second prompt", "nope", {"bad", "owner"}, true, 2, true},
        {"three wrong answers", "nope", {"a", "b", "c", "user"}, false, 3, false},
        {"cancel at once", nullptr, {std::nullopt, "user"}, false, 1, false},
        {"wrong, then cancel", nullptr, {"a", std::nullopt}, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompts prompts(c.answers);
        auto xref = test::openXRef(bytes, c.given);
        EXPECT_EQ(xref->isOk(), c.ok);
        EXPECT_EQ(xref->getErrorCode(), c.ok ? 0 : 4);
        ASSERT_EQ(prompts.asked.size(), c.prompts);
        for (const std::string& p : prompts.asked) {
            // Every prompt asks for the open password with the same text.
            EXPECT_EQ(p, "请输入密码：");
        }
        if (c.ok) {
            EXPECT_EQ(xref->getOwnerPasswordOk(), c.owner);
            expectPlainContent(xref.get(), false);
        }
    }
}

// What the document allows, by P; the owner password lifts every limit
// unless the caller asks to ignore it.
TEST(StandardSecurityHandler, PermissionsComeFromP) {
    // qpdf denies modifying and annotating; everything else stays allowed.
    const std::string bytes =
        encryptWithQpdf({"user", "owner", "40", "--modify=n", "--annotate=n"});
    for (const char* password : {"user", "owner"}) {
        SCOPED_TRACE(password);
        auto xref = test::openXRef(bytes, password);
        ASSERT_TRUE(xref->isOk());
        // -44 is 0xFFFFFFD4; bit 4 (value 8, modify) and bit 6 (value 32, annotate) are clear,
        // which matches the false entries for okToChange and okToAddNotes below.
        EXPECT_EQ(xref->getSecurityHandler()->getPermissionFlags(), -44);
        const bool owner = std::string(password) == "owner";
        struct {
            // Each check is a const member of XRef that takes the ignore-owner-password flag.
            bool (XRef::*test)(bool) const;
            bool allowed;
        } checks[] = {{&XRef::okToPrint, true},         {&XRef::okToChange, false},
                      {&XRef::okToCopy, true},          {&XRef::okToAddNotes, false},
                      {&XRef::okToSave, true},          {&XRef::okToFillForm, true},
                      {&XRef::okToAccessibility, true}, {&XRef::okToAssemble, true}};
        for (const auto& c : checks) {
            // With the flag false, opening with the owner password allows everything; with it
            // true, only P decides.
            EXPECT_EQ((xref.get()->*c.test)(false), c.allowed || owner);
            EXPECT_EQ((xref.get()->*c.test)(true), c.allowed);
        }
    }
}

// Replaces bytes of equal length, so every offset stays right.
std::string patched(std::string bytes, const std::string& from, const std::string& to) {
    // Equal lengths keep the cross-reference offsets valid; a missing pattern is reported and the
    // bytes are returned unchanged.
    EXPECT_EQ(from.size(), to.size());
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Methods the handler does not understand fail with the password's error
// code, at once: no password could open them, so none is asked for, and the
// table says the method is the reason. Nothing reads as the enciphered bytes.
TEST(StandardSecurityHandler, UnsupportedEncryptionFailsCleanly) {
    const std::string aes = encryptWithQpdf({"user", "owner", "128", "--use-aes=y"});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"R6 AES-256", encryptWithQpdf({"user", "owner", "256"})},
        {"different StmF and StrF", patched(aes, "/StrF /StdCF", "/StrF /StdCX")},
        {"unknown crypt method", patched(aes, "/CFM /AESV2", "/CFM /AESV9")},
        {"foreign filter", patched(aes, "/Filter /Standard", "/Filter /Standart")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script holds correct answers, so any prompt would succeed; `asked` staying empty
        // shows the failure comes before any prompt.
        ScriptedPrompts prompts({"user", "owner", "user"});
        auto xref = test::openXRef(c.bytes, "user");
        EXPECT_FALSE(xref->isOk());
        EXPECT_EQ(xref->getErrorCode(), 4);
        EXPECT_TRUE(prompts.asked.empty());
        EXPECT_TRUE(xref->isEncryptionUnsupported());
        // Some of these files end with no handler at all, and then nothing is left to fetch
        // through it.
        if (!xref->getSecurityHandler()) continue;
        // Whatever is fetched anyway carries no enciphered bytes.
        const int info = xref->getTrailerDict()->dictGetNF("Info")->getRefNum();
        Object* title = xref->fetch(info)->dictGet("Title");
        // An empty or absent title passes, while the stored cipher bytes showing through would
        // fail.
        EXPECT_TRUE(!title->isString() || title->getString()->getLength() == 0);
    }
}

// ---- Crypt-filter key lengths in bits ------------------------------------------------

// An encryptor written apart from ours (Python's MD5 and a textbook RC4):
// version 4, revision 4, crypt filter V2 with the key length in bits.
constexpr const char* kBitsEncryptor = R"PY(
import hashlib, sys
PAD = bytes.fromhex('28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a')
def rc4(k, d):
    S = list(range(256)); j = 0
    for i in range(256):
        j = (j + S[i] + k[i % len(k)]) & 255; S[i], S[j] = S[j], S[i]
    i = j = 0; out = bytearray()
    for c in d:
        i = (i + 1) & 255; j = (j + S[i]) & 255; S[i], S[j] = S[j], S[i]
        out.append(c ^ S[(S[i] + S[j]) & 255])
    return bytes(out)
def pad(p): return (p + PAD)[:32]
def xor(k, i): return bytes(b ^ i for b in k)
bits = int(sys.argv[2]); n = bits // 8
noid = len(sys.argv) > 3
ID = b'' if noid else bytes.fromhex('0123456789ABCDEF0123456789ABCDEF'); P = -4
user, owner = b'user', b'owner'
k = hashlib.md5(pad(owner)).digest()
for _ in range(50): k = hashlib.md5(k).digest()
k = k[:n]; O = pad(user)
for i in range(20): O = rc4(xor(k, i), O)
key = hashlib.md5(pad(user) + O + (P & 0xffffffff).to_bytes(4, 'little') + ID).digest()
for _ in range(50): key = hashlib.md5(key[:n]).digest()
key = key[:n]; U = hashlib.md5(PAD + ID).digest()
for i in range(20): U = rc4(xor(key, i), U)
U += bytes(16)
def enc(num, data):
    ok = hashlib.md5(key + num.to_bytes(3, 'little') + b'\0\0').digest()[:min(n + 5, 16)]
    return rc4(ok, data)
content = b"BT /F1 24 Tf 72 700 Td (Secret text here) Tj ET"
c = enc(4, content)
objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        4: b"<< /Length %d >>\nstream\n" % len(c) + c + b"\nendstream",
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        6: b"<< /Title <" + enc(6, b"Plain title").hex().encode() + b"> >>",
        7: b"<< /Filter /Standard /V 4 /R 4 /Length %d /CF << /StdCF << /CFM /V2 /Length %d /AuthEvent /DocOpen >> >> /StmF /StdCF /StrF /StdCF /P %d /O <%s> /U <%s> >>" % (bits, bits, P, O.hex().encode(), U.hex().encode())}
out = bytearray(b"%PDF-1.6\n"); offs = {}
for num in sorted(objs):
    offs[num] = len(out); out += b"%d 0 obj\n" % num + objs[num] + b"\nendobj\n"
x = len(out)
out += b"xref\n0 8\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % offs[i] for i in range(1, 8))
ids = b"" if noid else b"/ID [<%s> <%s>]" % (ID.hex().encode(), ID.hex().encode())
out += b"trailer\n<< /Size 8 /Root 1 0 R /Info 6 0 R /Encrypt 7 0 R %s >>\nstartxref\n%d\n%%%%EOF\n" % (ids, x)
open(sys.argv[1], "wb").write(out)
)PY";

// The 128-bit file is cross-checked with qpdf, and both key lengths are then opened with either
// password. The script puts the content in object 4 and the Info dictionary in object 6.
TEST(StandardSecurityHandler, CryptFilterLengthInBits) {
    test::TempDir dir;
    for (int bits : {128, 40}) {
        SCOPED_TRACE(bits);
        const auto path = dir / ("bits" + std::to_string(bits) + ".pdf");
        const auto made = test::runCommand(
            {"python3", "-c", kBitsEncryptor, path.string(), std::to_string(bits)});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        if (bits == 128) {
            // qpdf reads the 128-bit file, which vouches for the encryptor.
            const auto shown = test::qpdfShowObject(path, 6, {"--password=user"});
            EXPECT_EQ(shown.out, "<< /Title (Plain title) >>\n") << shown.err;
        }
        for (const char* password : {"user", "owner"}) {
            ScriptedPrompts prompts({});
            auto xref = test::openXRef(test::readFile(path), password);
            ASSERT_TRUE(xref->isOk()) << password;
            // The dictionary gives the length in bits (128 or 40), and the handler must hold it in
            // bytes: 16 or 5.
            EXPECT_EQ(xref->getSecurityHandler()->getFileKeyLength(), bits / 8);
            EXPECT_EQ(stringOf(xref->fetch(6)->dictGet("Title")), "Plain title");
            EXPECT_EQ(streamData(xref.get(), 4), "BT /F1 24 Tf 72 700 Td (Secret text here) Tj ET");
        }
    }
}

// The key of a document without "ID" was made with an empty first element;
// saving must not give it another one, or the file could not be opened again.
TEST(StandardSecurityHandler, SavingAFileWithoutIdKeepsItReadable) {
    test::TempDir dir;
    const auto path = dir / "noid.pdf";
    // The extra "noid" argument makes the script use an empty ID in the key and leave ID out of
    // the trailer.
    const auto made =
        test::runCommand({"python3", "-c", kBitsEncryptor, path.string(), "128", "noid"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto saved = dir / "saved.pdf";
    {
        ScriptedPrompts prompts({});
        auto xref = test::openXRef(test::readFile(path), "user");
        ASSERT_TRUE(xref->isOk());
        Object* info = xref->fetch(6);
        // The changed title must be written with the document's key, since the reopened file is
        // expected to read it back as "New title".
        info->dictSet("Title", Object::makeString(nullptr, new GString("New title")));
        CMemWriter out;
        const std::string original = test::readFile(path);
        // The original bytes go in first, so the incremental update is appended after them, as on
        // disk.
        out.writeBytes(original.data(), static_cast<int>(original.size()));
        ASSERT_GT(xref->writeIncrementalUpdate(&out, true), 0);
        test::writeFile(saved, out.takeData());
    }
    // qpdf has to accept the saved file with the user password, and so does a second opening here.
    EXPECT_TRUE(test::qpdfChecksClean(saved, "user"));
    ScriptedPrompts prompts({});
    auto again = test::openXRef(test::readFile(saved), "user");
    ASSERT_TRUE(again->isOk());
    EXPECT_EQ(stringOf(again->fetch(6)->dictGet("Title")), "New title");
    EXPECT_EQ(streamData(again.get(), 4), "BT /F1 24 Tf 72 700 Td (Secret text here) Tj ET");
}

// ---- Setting and removing the password ----------------------------------------------

TEST(XRefPassword, EmptyPasswordRemovesOnlyWithTheOwnerPassword) {
    const std::string bytes = encryptWithQpdf({"user", "owner", "128", "--use-aes=y"});
    // An empty password and nullptr are both checked as requests to remove encryption.
    const GString empty("");
    struct Case {
        const char* openWith;
        const GString* password;
        bool changed;
    } cases[] = {{"user", nullptr, false},
                 {"user", &empty, false},
                 {"owner", nullptr, true},
                 {"owner", &empty, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openWith);
        // With an empty script and `asked` checked below, a document opened with the user password
        // must refuse removal without prompting for the owner password.
        ScriptedPrompts prompts({});
        auto xref = test::openXRef(bytes, c.openWith);
        ASSERT_TRUE(xref->isOk());
        const Layout l = layoutOf(xref.get());
        EXPECT_EQ(xref->setPassword(c.password), c.changed);
        EXPECT_TRUE(prompts.asked.empty());
        // After a removal the handler is gone, the trailer's Encrypt entry is null, and a full
        // rewrite is flagged; otherwise all three stay as they were.
        EXPECT_EQ(xref->getSecurityHandler() == nullptr, c.changed);
        EXPECT_EQ(xref->getTrailerDict()->dictGetNF("Encrypt")->isNull(), c.changed);
        EXPECT_EQ(xref->getFullRewrite(), c.changed);
        // Objects not loaded before still read as they were.
        expectPlainContent(xref.get(), false);
        if (c.changed) {
            // Once encryption is removed, encryptString is expected to return nullptr for an
            // ordinary object.
            EXPECT_EQ(xref->encryptString(nullptr, l.info, 0), nullptr);
        }
    }
}

TEST(XRefPassword, NewPasswordOnAPlainDocumentMakesAes128) {
    const std::string plain = plainPdf();
    // No password is needed, because the plain document is not encrypted.
    auto xref = test::openXRef(plain, nullptr);
    ASSERT_TRUE(xref->isOk());
    const GString pw("secret");
    ASSERT_TRUE(xref->setPassword(&pw));
    EXPECT_TRUE(xref->getFullRewrite());
    EXPECT_TRUE(xref->getOwnerPasswordOk());
    // 65535 sets all sixteen low permission bits, so the new document allows everything.
    EXPECT_EQ(xref->getPermFlags(), 65535u);
    auto* h = dynamic_cast<StandardSecurityHandler*>(xref->getSecurityHandler());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getEncAlgorithm(), cryptAES);
    EXPECT_EQ(h->getFileKeyLength(), 16);
    // Objects loaded only now are read as they are stored: in clear.
    expectPlainContent(xref.get(), false);

    // dictGet resolves the trailer's Encrypt entry, which dictGetNF shows to be a reference, to
    // the new dictionary.
    Object* enc = xref->getTrailerDict()->dictGet("Encrypt");
    ASSERT_TRUE(enc->isDict());
    EXPECT_TRUE(xref->getTrailerDict()->dictGetNF("Encrypt")->isRef());
    struct {
        const char* key;
        int value;
    } ints[] = {{"Length", 128}, {"P", 65535}, {"V", 4}, {"R", 4}};
    for (const auto& i : ints) {
        EXPECT_EQ(enc->dictGet(i.key)->getInt(), i.value) << i.key;
    }
    EXPECT_TRUE(enc->dictGet("Filter")->isNameNamed("Standard"));
    EXPECT_TRUE(enc->dictGet("StmF")->isNameNamed("StdCF"));
    EXPECT_TRUE(enc->dictGet("StrF")->isNameNamed("StdCF"));
    Object* cf = enc->dictGet("CF")->dictGet("StdCF");
    EXPECT_TRUE(cf->dictGet("CFM")->isNameNamed("AESV2"));
    EXPECT_TRUE(cf->dictGet("AuthEvent")->isNameNamed("DocOpen"));
    EXPECT_EQ(cf->dictGet("Length")->getInt(), 16);
    EXPECT_EQ(enc->dictGet("O")->getString()->getLength(), 32);
    EXPECT_EQ(enc->dictGet("U")->getString()->getLength(), 32);
    // The new dictionary's cross-reference entry is marked as the encryption dictionary.
    EXPECT_EQ(xref->findEntry(enc->getObjNum())->kind, xrefKindEncrypt);

    // Strings of objects are encrypted and read back; the encryption
    // dictionary's own and the trailer's are not touched.
    const GString s("Plain title");
    std::unique_ptr<GString> e(xref->encryptString(&s, 7, 0));
    ASSERT_TRUE(e);
    // 11 plain bytes give a 16-byte vector plus one padded 16-byte block, so 32 in all.
    EXPECT_EQ(e->getLength(), 32);
    std::unique_ptr<GString> d(xref->decryptString(e.get(), 7, 0));
    EXPECT_EQ(d->cmp(&s), 0);
    // The encryption dictionary's object and object number 0, which the comment above ties to the
    // trailer, are not encrypted: nullptr comes back.
    EXPECT_EQ(xref->encryptString(&s, enc->getObjNum(), 0), nullptr);
    EXPECT_EQ(xref->encryptString(&s, 0, 0), nullptr);
}

TEST(XRefPassword, ChangingAUserOpenedDocumentAsksForTheOwnerPassword) {
    const std::string bytes = encryptWithQpdf({"user", "owner", "128", "--use-aes=n"});
    using A = std::vector<std::optional<std::string>>;
    struct Case {
        const char* what;
        A answers;
        bool changed;
        size_t prompts;
    } cases[] = {
        {"owner on the first prompt", {"owner"}, true, 1},
        {"user password is not enough", {"user", "x", "y", "owner"}, false, 3},
        {"cancel", {std::nullopt}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The document is opened before the prompts are scripted, so opening with "user" never
        // reaches the script.
        auto xref = test::openXRef(bytes, "user");
        ASSERT_TRUE(xref->isOk());
        ScriptedPrompts prompts(c.answers);
        const GString pw("newpass");
        EXPECT_EQ(xref->setPassword(&pw), c.changed);
        ASSERT_EQ(prompts.asked.size(), c.prompts);
        for (const std::string& p : prompts.asked) {
            // Changing the password asks for the permission password, with a different text from
            // the open prompt.
            EXPECT_EQ(p, "请输入权限密码：");
        }
        EXPECT_EQ(xref->getFullRewrite(), c.changed);
        // Refused answers leave the key alone: everything still reads.
        expectPlainContent(xref.get(), false);
    }
}

// A prompt that answers from a script and records what it was asked; unlike
// ScriptedPrompts it belongs to one document only.
struct DocumentPrompt {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> asked;
    // The returned prompt captures `this`, so the DocumentPrompt must outlive any use of the
    // prompt by its document.
    AuthPrompt prompt() {
        return [this](const char* text) -> StandardAuthData* {
            asked.push_back(text);
            const size_t i = asked.size() - 1;
            if (i >= answers.size() || !answers[i]) return nullptr;
            GString pw(answers[i]->c_str());
            return new StandardAuthData(&pw, &pw);
        };
    }
};

TEST(XRefPassword, EachDocumentAsksThroughItsOwnPrompt) {
    const std::string alpha = encryptWithQpdf({"alpha", "alpha-owner", "128", "--use-aes=y"});
    const std::string beta = encryptWithQpdf({"beta", "beta-owner", "128", "--use-aes=n"});
    // The process-wide prompt must not hear of documents that have their own.
    ScriptedPrompts processWide({"alpha", "beta"});
    // A document is built from a memory stream over the bytes, with the given prompt as the fourth
    // argument.
    auto open = [](const std::string& bytes, AuthPrompt prompt) {
        return std::make_unique<XRef>(
            new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
            nullptr, nullptr, std::move(prompt));
    };

    // "beta" fails and "alpha" opens, so two prompts; the third answer is kept for the owner
    // prompt that setPassword raises later.
    DocumentPrompt a{{"beta", "alpha", "alpha-owner"}, {}};
    DocumentPrompt b{{"beta"}, {}};
    auto docA = open(alpha, a.prompt());
    auto docB = open(beta, b.prompt());
    ASSERT_TRUE(docA->isOk());
    ASSERT_TRUE(docB->isOk());
    EXPECT_EQ(a.asked, (std::vector<std::string>{"请输入密码：", "请输入密码："}));
    EXPECT_EQ(b.asked, (std::vector<std::string>{"请输入密码："}));
    // Changing the encryption of a document opened with its user password
    // asks that document's prompt for the owner password, too.
    const GString pw("new");
    // The owner prompt gets a's third answer, "alpha-owner", and b and the process-wide prompt
    // stay untouched.
    EXPECT_TRUE(docA->setPassword(&pw));
    EXPECT_EQ(a.asked.back(), "请输入权限密码：");
    EXPECT_EQ(b.asked.size(), 1u);
    EXPECT_TRUE(processWide.asked.empty());

    // A document's own prompt that cancels is the answer: the process-wide
    // one is not asked instead.
    DocumentPrompt cancels{{std::nullopt}, {}};
    auto refused = open(alpha, cancels.prompt());
    // A cancel from the document's own prompt ends the opening with the password error.
    EXPECT_EQ(refused->getErrorCode(), XRef::kErrorPassword);
    EXPECT_EQ(cancels.asked.size(), 1u);
    EXPECT_TRUE(processWide.asked.empty());

    // Without a prompt of its own a document asks the process-wide one, as
    // before; a prompt set later is asked from then on.
    auto plain = open(alpha, nullptr);
    EXPECT_TRUE(plain->isOk());
    // The process-wide script's first answer, "alpha", opens the document after one prompt.
    EXPECT_EQ(processWide.asked.size(), 1u);
    DocumentPrompt later{{"alpha-owner"}, {}};
    // From now on the new prompt is asked, so the owner prompt goes to `later` and the
    // process-wide count stays at 1.
    plain->setAuthPrompt(later.prompt());
    EXPECT_TRUE(plain->setPassword(&pw));
    EXPECT_EQ(later.asked, (std::vector<std::string>{"请输入权限密码："}));
    EXPECT_EQ(processWide.asked.size(), 1u);
}

// A full rewrite keeps each stream's stored bytes while the key stays,
// leaves the metadata in clear where the dictionary says so (also after a
// password change), and qpdf reads the result with the passwords in force.
TEST(XRefPassword, RewrittenFilesOpenElsewhere) {
    struct Case {
        const char* what;
        std::vector<std::string> qpdfArgs;
        const char* newPassword;  // null keeps the passwords
        bool metadataInClear;
    } cases[] = {
        {"RC4, passwords kept", {"user", "owner", "128", "--use-aes=n"}, nullptr, false},
        {"AES clear metadata, passwords kept",
         {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"},
         nullptr,
         true},
        {"AES clear metadata, new password",
         {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"},
         "fresh",
         true},
        {"40-bit RC4, new password", {"user", "owner", "40"}, "fresh", false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = encryptWithQpdf(c.qpdfArgs);
        auto xref = test::openXRef(bytes, "owner");
        ASSERT_TRUE(xref->isOk());
        // The content stream's stored bytes are cut from the encrypted file, starting at its base
        // stream and running for its Length.
        const int content = layoutOf(xref.get()).content;
        Object* stored = xref->fetch(content);
        const int64_t at = stored->getStream()->getBaseStream()->getStart();
        const std::string storedContent =
            bytes.substr(size_t(at), size_t(stored->streamGetDict()->dictGet("Length")->getInt()));
        if (c.newPassword) {
            const GString pw(c.newPassword);
            ASSERT_TRUE(xref->setPassword(&pw));
        }
        CMemWriter out;
        ASSERT_GT(xref->writeFullRewrite(&out, 1.6), 0);
        const std::string written = out.takeData();
        test::writeFile(dir / "out.pdf", written);

        const std::string user = c.newPassword ? c.newPassword : "user";
        // The user password in force is the new one after a change, and "user" otherwise.
        EXPECT_TRUE(test::qpdfChecksClean(dir / "out.pdf", user));
        // The content's plain text must never appear in the written file.
        EXPECT_EQ(written.find("Secret text here"), std::string::npos);
        EXPECT_EQ(written.find("<x:xmpmeta") != std::string::npos, c.metadataInClear);
        // With the key unchanged the stream's stored ciphertext is copied as it was; a new
        // password gives a new key, so those bytes must be gone.
        EXPECT_EQ(written.find(storedContent) != std::string::npos, c.newPassword == nullptr);

        ScriptedPrompts prompts({});
        auto again = test::openXRef(written, user.c_str());
        ASSERT_TRUE(again->isOk());
        // The rewritten file has to say whether its metadata is encrypted the same way as the
        // original.
        EXPECT_EQ(again->getSecurityHandler()->getEncryptMetadata(), !c.metadataInClear);
        expectPlainContent(again.get(), c.metadataInClear);
    }
}

}  // namespace
}  // namespace quillon
