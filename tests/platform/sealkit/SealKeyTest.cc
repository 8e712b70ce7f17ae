// Seal keys in folders: the manifest read as untrusted input, files confined
// to the key folder, and the key engine's answers, PIN counting and locking.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealKeyBundle.h"
#include "platform/sealkit/SealKeyFolder.h"
#include "platform/sealkit/SealKeyManifest.h"
#include "platform/sealkit/SealKitCodes.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::makeTestKey;
using test::runCommand;
using test::TempDir;

// Tests the seal-key stack: the manifest parser's round trip and its refusal of malformed or
// hostile XML, the folder reader's confinement to plain files inside the key folder, and the
// folder key engine's answers, PIN counting and locking. Keys are made for real with makeTestKey
// in a temporary folder. The engine fixture makes a two-seal key under PIN 246810 and builds a
// fresh engine over the shared PinMemory for each check, so PIN counts and PIN tags are seen
// across engine instances. Bundles and manifests are damaged, swapped or rebuilt with the openssl
// command to show which faults read as a damaged key, which are never counted, and which read as a
// wrong PIN, which is counted and locks the key at the limit.
const char* kItem =
    R"(<Item name="Seal" sealSerial="S-1" unit="U" user="V" width="4.00" height="3.5" picture="seal1.gif"/>)";

// Wraps items in a version 1 SealKey element with a valid serial and no digest, so each refusal
// case below carries only its own fault; root goes between the XML declaration and the element,
// where a DOCTYPE belongs.
std::string manifestWith(const std::string& items, const std::string& root = "") {
    return "<?xml version=\"1.0\"?>\n" + root + "<SealKey version=\"1\" serial=\"AB-12_c\">" +
           items + "</SealKey>";
}

// The first item holds characters that must be escaped in XML (&, <, a double quote) and non-ASCII
// text, so the round trip proves serialise escapes them and parse restores them.
TEST(SealKeyManifestTest, RoundTripsWhatItWrites) {
    SealKeyManifest m;
    m.serial = "0123ABCD";
    m.items.push_back(
        {"公章 & <seal>", "0123ABCD-1", "Unit \"Q\"", "用户", "4.23", "3.18", "seal1.gif"});
    m.items.push_back({"Second", "0123ABCD-2", "Unit", "User", "100", "0.01", "b.GIF"});
    SealKeyManifest back;
    ASSERT_TRUE(back.parse(m.serialise()));
    EXPECT_EQ(back.serial, m.serial);
    // With no digest set, serialise writes a manifest that parses back with an empty bundleDigest.
    EXPECT_EQ(back.bundleDigest, "");
    // 60 'a' plus "09f0" is 64 lower-case hex characters, the only digest form parse takes; the
    // capitals and 63-character cases below are refused.
    m.bundleDigest = std::string(60, 'a') + "09f0";
    ASSERT_TRUE(back.parse(m.serialise()));
    EXPECT_EQ(back.bundleDigest, m.bundleDigest);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].name, "公章 & <seal>");
    EXPECT_EQ(back.items[0].unit, "Unit \"Q\"");
    EXPECT_EQ(back.items[1].picture, "b.GIF");
    // Sizes are kept as their text: "4.00" comes back as "4.00", not as a normalised number.
    ASSERT_TRUE(back.parse(manifestWith(kItem)));
    EXPECT_EQ(back.items[0].width, "4.00");
}

TEST(SealKeyManifestTest, RefusesAnythingButASoundManifest) {
    std::string many;
    // The loop runs for i = 0 through kMaxItems, so the manifest has kMaxItems + 1 items, one more
    // than allowed.
    for (size_t i = 0; i <= SealKeyManifest::kMaxItems; ++i) many += kItem;
    std::string withAttr = kItem;
    // Offset 6 is just after "<Item ", so the unknown attribute becomes the item's first
    // attribute.
    withAttr.insert(6, "extra=\"1\" ");
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"entity declaration",
         manifestWith(
             R"(<Item name="&x;" sealSerial="S" unit="U" user="V" width="1" height="1" picture="a.gif"/>)",
             "<!DOCTYPE SealKey [<!ENTITY x \"boom\">]>\n")},
        {"external entity",
         manifestWith(kItem, "<!DOCTYPE SealKey SYSTEM \"file:///etc/passwd\">\n")},
        {"not XML", "SealKey"},
        {"other root", "<Key version=\"1\" serial=\"A\"/>"},
        {"other version", "<SealKey version=\"3\" serial=\"A\"/>"},
        {"version 2 without digest", "<SealKey version=\"2\" serial=\"A\"/>"},
        {"version 1 with digest",
         "<SealKey version=\"1\" serial=\"A\" bundleDigest=\"" + std::string(64, 'a') + "\"/>"},
        {"digest in capitals",
         "<SealKey version=\"2\" serial=\"A\" bundleDigest=\"" + std::string(64, 'A') + "\"/>"},
        {"digest too short",
         "<SealKey version=\"2\" serial=\"A\" bundleDigest=\"" + std::string(63, 'a') + "\"/>"},
        {"serial with a blank", "<SealKey version=\"1\" serial=\"A B\"/>"},
        {"no serial", "<SealKey version=\"1\"/>"},
        {"unknown attribute", manifestWith(withAttr)},
        {"unknown element", manifestWith("<Other/>")},
        {"text between items", manifestWith(std::string("text") + kItem)},
        {"missing picture",
         manifestWith(R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1" height="1"/>)")},
        {"picture outside the folder",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1" height="1" picture="../x.gif"/>)")},
        {"picture in a sub-folder",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1" height="1" picture="a/x.gif"/>)")},
        {"absolute picture",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1" height="1" picture="/etc/x.gif"/>)")},
        {"picture without type",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1" height="1" picture="seal"/>)")},
        {"negative size",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="-1" height="1" picture="a.gif"/>)")},
        {"size not a number",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="1e3" height="1" picture="a.gif"/>)")},
        {"size too large",
         manifestWith(
             R"(<Item name="S" sealSerial="S" unit="U" user="V" width="100.5" height="1" picture="a.gif"/>)")},
        {"empty name",
         manifestWith(
             R"(<Item name="" sealSerial="S" unit="U" user="V" width="1" height="1" picture="a.gif"/>)")},
        {"control character",
         manifestWith(
             R"(<Item name="a&#10;b" sealSerial="S" unit="U" user="V" width="1" height="1" picture="a.gif"/>)")},
        {"overlong text",
         manifestWith(
             "<Item name=\"" + std::string(300, 'n') +
             R"(" sealSerial="S" unit="U" user="V" width="1" height="1" picture="a.gif"/>)")},
        {"too many items", manifestWith(many)},
        {"too large", manifestWith(kItem) + std::string(SealKeyManifest::kMaxBytes, ' ')},
    };
    // Each case must fail and leave every field of a fresh manifest empty, so a refused parse
    // keeps none of what it read before it stopped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SealKeyManifest m;
        EXPECT_FALSE(m.parse(c.xml));
        EXPECT_TRUE(m.serial.empty());
        EXPECT_TRUE(m.bundleDigest.empty());
        EXPECT_TRUE(m.items.empty());
    }
}

TEST(SealKeyFolderTest, ReadsOnlyPlainFilesInsideWithinTheBound) {
    TempDir dir;
    test::writeFile(dir / "a.gif", "12345");
    // This file lies one level above the key folder; the symlink made next has a picture's name
    // but points at it.
    test::writeFile(dir.path().parent_path() / "outside-secret", "secret");
    fs::create_symlink(dir.path().parent_path() / "outside-secret", dir / "link.gif");
    fs::create_directory(dir / "sub");
    SealKeyFolder folder(dir.path().string());
    ASSERT_TRUE(folder.isOpen());
    std::string out;
    // The second argument bounds the size: the 5-byte file reads with a bound of 5, fails with 4,
    // and a failed read leaves out empty.
    EXPECT_TRUE(folder.readFile("a.gif", 5, &out));
    EXPECT_EQ(out, "12345");
    EXPECT_FALSE(folder.readFile("a.gif", 4, &out));
    EXPECT_EQ(out, "");
    // Refused in turn: a symlink despite its .gif name, a directory, a path up out of the folder,
    // a hidden name, an empty name and a file that does not exist.
    for (const char* name :
         {"link.gif", "sub", "../outside-secret", ".hidden", "", "missing.gif"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.readFile(name, 1000, &out));
    }
    // A path naming a file instead of a folder does not open.
    EXPECT_FALSE(SealKeyFolder(std::string((dir / "a.gif").string())).isOpen());
    // The outside file is not inside the temporary folder, so it is removed by hand.
    fs::remove(dir.path().parent_path() / "outside-secret");
}

class FolderKeyEngineTest : public ::testing::Test {
  protected:
    FolderKeyEngineTest() {
        keyFolder_ = dir_ / "key";
        // Two seals, so the key has items 0 and 1; their pictures are written next to the key
        // folder as key0.gif and key1.gif.
        serial_ = makeTestKey(keyFolder_, "246810", {"Official", "Contract"});
        options_.keyLocation = keyFolder_.string();
        // Three failures lock the key; the locking tests count to this limit.
        options_.maxPinFailures = 3;
    }
    fs::path bundlePath() const { return keyFolder_ / "SealKey.p12"; }
    // The key's manifest, changed by edit.
    void editManifest(const std::function<void(SealKeyManifest&)>& edit) {
        // Parses, edits and serialises back, so an edit that clears the digest writes a manifest
        // of the version that takes no digest.
        SealKeyManifest m;
        ASSERT_TRUE(m.parse(test::readFile(keyFolder_ / "SealKey.xml")));
        edit(m);
        test::writeFile(keyFolder_ / "SealKey.xml", m.serialise());
    }
    // CheckPin's answer for the PIN.
    int check(const std::string& pin) {
        // A new engine per check over the shared memory_, so the answer depends only on the folder
        // and memory_, never on an earlier engine's state.
        FolderKeyEngine engine(options_, memory_);
        int result = -1;
        EXPECT_TRUE(engine.CheckPin(pin, 0, &result));
        return result;
    }
    // Read through a new engine as well, so the count shown is the one kept outside any single
    // engine.
    int failures() { return FolderKeyEngine(options_, memory_).PinFailures(); }

    TempDir dir_;
    fs::path keyFolder_;
    std::string serial_;
    SealKitOptions options_;
    PinMemory memory_;
};

TEST_F(FolderKeyEngineTest, ANewBundleIsWhatOpensslReadsAsStrongAndTheManifestTiesIt) {
    // A key as a person makes it, with the bundle's own strength.
    keyFolder_ = dir_ / "strong";
    // Made with the bundle's own iteration count instead of the cheap test count, so openssl
    // reports the strength a user's key really gets.
    serial_ = makeTestKey(keyFolder_, "246810", {"Official"}, 30, 0, SealKeyBundle::kIterations);
    auto info = runCommand({"openssl", "pkcs12", "-info", "-noout", "-in", bundlePath().string(),
                            "-passin", "pass:246810"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // openssl pkcs12 -info prints these lines on its error stream, which is why the search is in
    // info.err.
    const std::string pbes2 = "PBES2, PBKDF2, AES-256-CBC, Iteration 600000, PRF hmacWithSHA256\n";
    for (const std::string& line :
         {std::string("MAC: sha256, Iteration 600000\n"), "PKCS7 Encrypted data: " + pbes2,
          "Shrouded Keybag: " + pbes2}) {
        EXPECT_NE(info.err.find(line), std::string::npos) << line << info.err;
    }
    // The manifest holds the bundle's digest and its certificate's serial.
    SealKeyManifest m;
    ASSERT_TRUE(m.parse(test::readFile(keyFolder_ / "SealKey.xml")));
    auto sum = runCommand({"sha256sum", bundlePath().string()});
    // sha256sum prints the lower-case hex digest first; its first 64 characters must equal the
    // manifest's bundleDigest, so the manifest names this exact bundle file.
    EXPECT_EQ(sum.out.substr(0, 64), m.bundleDigest);
    auto serial = runCommand(
        {"openssl", "x509", "-noout", "-serial", "-in", (keyFolder_ / "SealKey.pem").string()});
    // openssl prints serial=<hex>; the key's serial is the certificate's serial in that same form.
    EXPECT_EQ(serial.out, "serial=" + serial_ + "\n");
    EXPECT_EQ(m.serial, serial_);
}

TEST_F(FolderKeyEngineTest, BundlesOfOlderKeysStillOpenWithTheirShortPins) {
    // The key and certificate, bundled again by the openssl command as older
    // keys are, under a short PIN; the manifest (version 1) has no digest.
    const fs::path both = dir_ / "both.pem";
    // Exports the key and certificate unencrypted (-nodes) into one PEM file, which each case then
    // bundles again.
    ASSERT_EQ(runCommand({"openssl", "pkcs12", "-in", bundlePath().string(), "-passin",
                          "pass:246810", "-nodes", "-out", both.string()})
                  .exitCode,
              0);
    // The rebuilt bundles differ from the one the manifest's digest names, so the digest is
    // dropped, as an older manifest has none.
    editManifest([](SealKeyManifest& m) { m.bundleDigest.clear(); });
    const struct {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"AES-256, 2048 iterations",
         {"-keypbe", "AES-256-CBC", "-certpbe", "AES-256-CBC", "-iter", "2048", "-macalg",
          "sha256"}},
        {"triple DES, SHA-1, code derived once",
         {"-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-3DES", "-macalg", "sha1",
          "-nomaciter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(bundlePath());
        std::vector<std::string> argv = {"openssl",   "pkcs12",      "-export",
                                         "-in",       both.string(), "-passout",
                                         "pass:1234", "-out",        bundlePath().string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto made = runCommand(argv);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // A four-digit PIN opens these bundles although the maker refuses PINs under six
        // characters; one wrong PIN counts 1 and the right one resets the count to 0.
        EXPECT_EQ(check("1235"), kSealKitWrongPin);
        EXPECT_EQ(failures(), 1);
        EXPECT_EQ(check("1234"), 0);
        EXPECT_EQ(failures(), 0);
        std::string der;
        std::shared_ptr<EVP_PKEY> key;
        // Opening yields the certificate's DER and the private key.
        EXPECT_EQ(SealKeyBundle::open(test::readFile(bundlePath()), "1234", &der, &key),
                  SealKeyBundle::Result::Ok);
        EXPECT_TRUE(key);
    }
}

TEST_F(FolderKeyEngineTest, ADamagedBundleIsReportedAndNeverCountedAsAWrongPin) {
    const std::string good = test::readFile(bundlePath());
    auto flipped = [&](size_t at) {
        std::string b = good;
        // XOR with 0x10 flips one bit, leaving the length unchanged.
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // The bundle ends in its integrity code: the code's 32 bytes, then the
    // salt (8 bytes) and the iteration count, 15 bytes with their headers.
    const struct {
        const char* what;
        std::string bundle;
        // True where the bundle still parses as a bundle, so only the digest mismatch can reveal
        // the change.
        bool reads;  // damage that only the manifest's digest tells
    } cases[] = {
        {"a bit of the integrity code", flipped(good.size() - 20), true},
        {"a bit in the middle", flipped(good.size() / 2), true},
        {"a bit of the outer length", flipped(3), false},
        {"cut short", good.substr(0, good.size() - 1), false},
        {"a byte more", good + "x", false},
        {"junk", "junk", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The trailing 15 bytes are the salt and iteration count, so good.size() - 20 is 5 bytes
        // before them, inside the 32-byte integrity code; that damage still parses, as does a flip
        // in the middle, while a flipped outer length, a cut, an extra byte or junk do not.
        EXPECT_EQ(SealKeyBundle::isSound(c.bundle), c.reads);
        test::writeFile(bundlePath(), c.bundle);
        // The right and a wrong PIN both get "damaged" and the count stays 0, so a damaged key
        // never uses up PIN attempts.
        for (const char* pin : {"246810", "000000"}) EXPECT_EQ(check(pin), kSealKitKeyDamaged);
        EXPECT_EQ(failures(), 0);
    }
    // An older manifest has no digest: a bundle that does not read is still
    // damaged, but a changed integrity code is taken for a wrong PIN.
    editManifest([](SealKeyManifest& m) { m.bundleDigest.clear(); });
    // With no digest, a bundle that does not parse is still reported damaged and not counted.
    test::writeFile(bundlePath(), good.substr(0, good.size() - 1));
    EXPECT_EQ(check("246810"), kSealKitKeyDamaged);
    EXPECT_EQ(failures(), 0);
    // The same integrity-code flip now fails only as a MAC check, which the engine cannot tell
    // from a wrong PIN, so it counts one failure.
    test::writeFile(bundlePath(), flipped(good.size() - 20));
    EXPECT_EQ(check("246810"), kSealKitWrongPin);
    EXPECT_EQ(failures(), 1);
    // The untouched bundle opens again, and that success resets the count.
    test::writeFile(bundlePath(), good);
    EXPECT_EQ(check("246810"), 0);
}

TEST_F(FolderKeyEngineTest, ABundleWhoseCertificateIsNotTheManifestsIsDamaged) {
    // Another key of the same unit and user under the same PIN: only its
    // serial tells it apart.
    makeTestKey(dir_ / "other", "246810");
    const std::string other = test::readFile(dir_ / "other" / "SealKey.p12");
    const std::string manifest = test::readFile(keyFolder_ / "SealKey.xml");
    const std::string bundle = test::readFile(bundlePath());
    const struct {
        const char* what;
        std::function<void(SealKeyManifest&)> edit;
        std::string bundle;
        int result;
    } cases[] = {
        {"another key's bundle, its digest in the manifest",
         [&](SealKeyManifest& m) { m.bundleDigest = SealKeyBundle::digest(other); }, other,
         kSealKitKeyDamaged},
        {"another unit", [](SealKeyManifest& m) { m.items[1].unit = "Other Unit"; }, bundle,
         kSealKitKeyDamaged},
        {"another user", [](SealKeyManifest& m) { m.items[0].user = "Other User"; }, bundle,
         kSealKitKeyDamaged},
        // A version 1 manifest's serial is not the certificate's.
        {"older manifest, another serial",
         [](SealKeyManifest& m) {
             // In a version 1 manifest the serial is not tied to the certificate, so a different
             // serial still opens with result 0.
             m.bundleDigest.clear();
             m.serial = "0123ABCD";
         },
         bundle, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The original manifest is restored first so edits do not pile up from case to case; the
        // digest, unit and user cases all end as damaged and never counted.
        test::writeFile(keyFolder_ / "SealKey.xml", manifest);
        editManifest(c.edit);
        test::writeFile(bundlePath(), c.bundle);
        EXPECT_EQ(check("246810"), c.result);
        EXPECT_EQ(failures(), 0);
    }
}

TEST_F(FolderKeyEngineTest, OpensTheKeyAndListsItsSealsWithPictures) {
    FolderKeyEngine engine(options_, memory_);
    // Answers matches method names exactly: the lower-case spelling is not answered.
    EXPECT_EQ(engine.Status(), 1);
    EXPECT_TRUE(engine.Answers("LoadSignatureEx"));
    EXPECT_TRUE(engine.Answers("WebExistsGlobalPinTag"));
    EXPECT_FALSE(engine.Answers("loadsignatureex"));
    int count = -1;
    ASSERT_TRUE(engine.ItemCount(&count));
    // Before the key is opened no seals are listed, yet KeySerial already answers from the
    // manifest.
    EXPECT_EQ(count, 0);  // not open yet
    std::string serial;
    ASSERT_TRUE(engine.KeySerial(&serial));
    EXPECT_EQ(serial, serial_);
    ASSERT_EQ(engine.OpenKeyEx(true, -1), 0);
    ASSERT_TRUE(engine.ItemCount(&count));
    ASSERT_EQ(count, 2);
    SealKeyItem item;
    ASSERT_TRUE(engine.GetItem(1, &item));
    EXPECT_EQ(item.fileType, ".gif");
    EXPECT_EQ(item.name, "Contract");
    // Seal serials are the key serial, a dash and the 1-based item number, so item index 1 is
    // serial_ + "-2".
    EXPECT_EQ(item.sealSerial, serial_ + "-2");
    EXPECT_EQ(item.unit, "Test Unit");
    EXPECT_EQ(item.user, "Test User");
    // makeTestKey increments i before drawing, so the pictures are 41 and 42 pixels wide; the
    // second seal's width is sizeText(42).
    EXPECT_EQ(item.width, SealKeyMaker::sizeText(42));
    // Indexes run from 0 to count - 1; 2 and -1 are refused.
    EXPECT_FALSE(engine.GetItem(2, &item));
    EXPECT_FALSE(engine.GetItem(-1, &item));
    GifInfo info;
    ASSERT_TRUE(probeGif(engine.Picture(item.pictureRef), &info));
    EXPECT_EQ(info.width, 42);
    // A file of the key folder that no item names as a picture, here the bundle, gives an empty
    // answer.
    EXPECT_EQ(engine.Picture("SealKey.p12"), "");  // not a picture of the key
    EXPECT_EQ(engine.CheckFingerprint(), kSealKitNoFingerprint);
}

TEST_F(FolderKeyEngineTest, FindsTheKeyFromAFileOrAParentAndCountsKeys) {
    makeTestKey(dir_ / "key2", "111111", {"Other"});
    // The location may be the manifest file itself or a parent folder holding key folders; both
    // lead to the fixture key here.
    for (const fs::path& location : {keyFolder_ / "SealKey.xml", dir_.path()}) {
        SCOPED_TRACE(location.string());
        options_.keyLocation = location.string();
        FolderKeyEngine engine(options_, memory_);
        std::string serial;
        ASSERT_TRUE(engine.KeySerial(&serial));
        EXPECT_EQ(serial, serial_);
        EXPECT_EQ(engine.OpenKey(false), 0);
    }
    FolderKeyEngine engine(options_, memory_);
    // From the parent, both key folders are counted: key and key2.
    EXPECT_EQ(engine.KeyCount(), 2);
    engine.SetKeyLocation((dir_ / "nothing").string());
    EXPECT_EQ(engine.KeyCount(), 0);
    EXPECT_EQ(engine.OpenKey(true), kSealKitNoKey);
    // Starts non-empty to show that KeySerial succeeds yet clears the serial when no key is found.
    std::string serial = "x";
    ASSERT_TRUE(engine.KeySerial(&serial));
    EXPECT_EQ(serial, "");
}

TEST_F(FolderKeyEngineTest, ADamagedOrEscapingKeyIsRefused) {
    FolderKeyEngine engine(options_, memory_);
    const std::string good = test::readFile(keyFolder_ / "SealKey.xml");
    test::writeFile(keyFolder_ / "SealKey.xml", "<SealKey");
    // A manifest that is not well-formed XML makes the key damaged rather than missing.
    EXPECT_EQ(engine.OpenKey(true), kSealKitKeyDamaged);
    // A manifest naming a picture through a link to a file elsewhere.
    test::writeFile(keyFolder_ / "SealKey.xml", good);
    ASSERT_EQ(engine.OpenKey(true), 0);
    SealKeyItem item;
    ASSERT_TRUE(engine.GetItem(0, &item));
    fs::remove(keyFolder_ / item.pictureRef);
    // The link has the item's picture name but points at key0.gif beside the key folder, a real
    // GIF outside it, and is still refused.
    fs::create_symlink(dir_.path() / "key0.gif", keyFolder_ / item.pictureRef);
    EXPECT_EQ(engine.Picture(item.pictureRef), "");
    // A picture that is no GIF.
    fs::remove(keyFolder_ / item.pictureRef);
    // The bytes begin like a GIF header but do not probe as one, so no picture is given.
    test::writeFile(keyFolder_ / item.pictureRef, "GIF89a but not really");
    EXPECT_EQ(engine.Picture(item.pictureRef), "");
    // A damaged bundle: the PIN cannot be checked, and nothing is counted.
    test::writeFile(keyFolder_ / "SealKey.p12", "junk");
    int result = -1;
    ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
    EXPECT_EQ(result, kSealKitKeyDamaged);
    EXPECT_EQ(engine.PinFailures(), 0);
}

TEST_F(FolderKeyEngineTest, WrongPinsAreCountedAndLockTheKey) {
    FolderKeyEngine engine(options_, memory_);
    int result = -1;
    ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
    EXPECT_EQ(result, 0);
    // Two wrong PINs, then the right one resets the count.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(engine.CheckPin("0000", 0, &result));
        EXPECT_EQ(result, kSealKitWrongPin);
        EXPECT_EQ(engine.PinFailures(), i);
    }
    ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(engine.PinFailures(), 0);
    // Three in a row lock it; then even the right PIN is refused, by every
    // engine, since the count is kept with the key.
    ASSERT_TRUE(engine.CheckPin("1", 0, &result));
    ASSERT_TRUE(engine.CheckPin("2", 0, &result));
    EXPECT_EQ(result, kSealKitWrongPin);
    ASSERT_TRUE(engine.CheckPin("3", 0, &result));
    EXPECT_EQ(result, kSealKitKeyLocked);
    // A second engine reads the same count, so the lock holds even for the right PIN.
    FolderKeyEngine another(options_, memory_);
    ASSERT_TRUE(another.CheckPin("246810", 0, &result));
    EXPECT_EQ(result, kSealKitKeyLocked);
    EXPECT_EQ(another.PinFailures(), 3);
}

TEST_F(FolderKeyEngineTest, ACountFileThatDoesNotReadLocksTheKey) {
    FolderKeyEngine engine(options_, memory_);
    // A non-number, a negative count, a wrong key name and a count too large each make the count
    // unreadable, and each is taken as locked even with the right PIN.
    for (const char* text : {"failures=x\n", "failures=-1", "count=0", "failures=99999999999"}) {
        SCOPED_TRACE(text);
        test::writeFile(keyFolder_ / "PinState", text);
        int result = -1;
        ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
        EXPECT_EQ(result, kSealKitKeyLocked);
    }
}

TEST_F(FolderKeyEngineTest, AKeyOnReadOnlyMediaStillLocksForTheEngine) {
    // Running as root, write permissions do not stop writes, so the count file is blocked by
    // making it a non-empty folder.
    if (geteuid() == 0) {
        // root writes into read-only folders; make the count file a folder
        // instead, which nobody can replace by a file.
        fs::create_directory(keyFolder_ / "PinState");
        fs::create_directory(keyFolder_ / "PinState" / "x");
    } else {
        // Without owner write permission the count file cannot be created in the key folder.
        fs::permissions(keyFolder_, fs::perms::owner_read | fs::perms::owner_exec);
    }
    FolderKeyEngine engine(options_, memory_);
    int result = -1;
    if (geteuid() == 0) {
        // A count "file" that is no file reads as locked.
        ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
        EXPECT_EQ(result, kSealKitKeyLocked);
    } else {
        // The count still climbs across this engine's calls though it cannot be written: wrong,
        // wrong, then locked at the third, and the right PIN is refused after.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(engine.CheckPin("bad", 0, &result));
        EXPECT_EQ(result, kSealKitWrongPin);
        ASSERT_TRUE(engine.CheckPin("bad", 0, &result));
        EXPECT_EQ(result, kSealKitKeyLocked);
        ASSERT_TRUE(engine.CheckPin("246810", 0, &result));
        EXPECT_EQ(result, kSealKitKeyLocked);
        // Owner rights are restored so the folder can be removed afterwards.
        fs::permissions(keyFolder_, fs::perms::owner_all);
    }
}

TEST_F(FolderKeyEngineTest, TheEngineKeepsTheEnteredPinAndItsMarkInMemory) {
    FolderKeyEngine engine(options_, memory_);
    EXPECT_FALSE(engine.HasPinTag());
    // SetPinTag answers 1 when it sets the mark and 0 when the mark was already set; ClearPinTag
    // below answers the same way.
    EXPECT_EQ(engine.SavePin("246810"), 1);
    EXPECT_EQ(engine.SetPinTag(), 1);
    EXPECT_EQ(engine.SetPinTag(), 0);
    // The second engine sees the mark and the PIN through the shared memory_, and its clearing is
    // seen by the first.
    FolderKeyEngine second(options_, memory_);
    EXPECT_TRUE(second.HasPinTag());
    EXPECT_EQ(second.LoadPin(), "246810");
    EXPECT_EQ(second.ClearPinTag(), 1);
    EXPECT_EQ(second.ClearPinTag(), 0);
    EXPECT_FALSE(engine.HasPinTag());
    // Clearing the mark keeps the PIN; nothing of it is in the key folder.
    EXPECT_EQ(engine.LoadPin(), "246810");
    // Every file in the key folder is searched for the PIN's text, which must not appear in any of
    // them.
    for (const auto& entry : fs::directory_iterator(keyFolder_)) {
        EXPECT_EQ(test::readFile(entry.path()).find("246810"), std::string::npos) << entry.path();
    }
}

TEST(SealKeyMakerTest, APinOfFewerThanSixCharactersMakesNoKey) {
    TempDir dir;
    test::writeSealPicture(dir / "seal.gif", 20, 20);
    const struct {
        const char* pin;
        bool made;
    } cases[] = {
        {"", false},
        {"12345", false},
        {"密码密码密", false},  // five characters in fifteen bytes
        {"密码密码密码", true},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        SealKeyRequest request;
        request.iterations = test::kTestKeyIterations;
        // Each case gets its own folder, key0 to key3, so a key made in one case cannot affect the
        // next.
        request.folder = (dir / ("key" + std::to_string(i++))).string();
        request.pin = c.pin;
        request.unit = "U";
        request.user = "V";
        request.seals.emplace_back("Seal", (dir / "seal.gif").string());
        std::string error;
        EXPECT_EQ(!SealKeyMaker::make(request, &error).empty(), c.made) << error;
        // A refused PIN leaves no manifest behind in the folder.
        EXPECT_EQ(fs::exists(fs::path(request.folder) / "SealKey.xml"), c.made);
        if (!c.made) {
            EXPECT_EQ(error, "the PIN must have at least 6 characters");
        }
    }
}

TEST(FolderKeyEngineOptionsTest, TheFailureLimitIsKeptWithinBounds) {
    SealKitOptions options;
    options.maxPinFailures = 0;
    // A limit of 0 is raised to kMinPinFailures and 1000 is lowered to kMaxPinFailures.
    EXPECT_EQ(FolderKeyEngine(options).maxPinFailures(), FolderKeyEngine::kMinPinFailures);
    options.maxPinFailures = 1000;
    EXPECT_EQ(FolderKeyEngine(options).maxPinFailures(), FolderKeyEngine::kMaxPinFailures);
}

}  // namespace
}  // namespace quillon
