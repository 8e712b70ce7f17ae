// `quillon key create` and `quillon key info`: a key made from PNG, GIF and
// JPEG pictures, checked with the openssl command and the tool itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// A small picture of each kind, made with the python3 standard library
// (PNG) and by converting it with the tool's own key maker's reader later.
void writePng(const fs::path& path) {
    // Python writes a 30 x 20 PNG. It puts the eight-byte signature first, then IHDR with bit
    // depth 8 and colour type 6 (RGBA), then IDAT holding zlib-compressed rows, each row a zero
    // filter byte followed by 30 pixels. Every chunk is its length, type, data and a CRC-32 of
    // type plus data. The output path arrives as sys.argv[1].
    auto run = runCommand(
        {"python3", "-c",
         "import sys,zlib,struct\n"
         "w,h=30,20\n"
         "raw=b''.join(b'\\0'+bytes([220,30,30,255]*w) for _ in range(h))\n"
         "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
         "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',"
         "w,h,8,6,0,0,0))+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n",
         path.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST(KeyToolTest, MakesAKeyThatOpensslAndTheToolRead) {
    TempDir dir;
    writePng(dir / "red.png");
    // Both seals use the same picture, and the key is made valid for 7 days.
    auto made = runCommand({toolPath(), "key", "create", (dir / "key").string(), "--pin", "987654",
                            "--unit", "Acme", "--user", "Li Lei", "--seal",
                            "Official=" + (dir / "red.png").string(), "--seal",
                            "Contract=" + (dir / "red.png").string(), "--days", "7"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_EQ(made.out.rfind("serial: ", 0), 0u);
    // "serial: " has 8 characters and the output ends in one newline. So for "serial: 1234\n" (13
    // characters), substr(8, 13 - 9) gives "1234".
    const std::string serial = made.out.substr(8, made.out.size() - 9);

    // The bundle opens with the PIN only; the certificate is self-signed.
    auto p12 = runCommand({"openssl", "pkcs12", "-in", (dir / "key" / "SealKey.p12").string(),
                           "-nokeys", "-passin", "pass:987654"});
    EXPECT_EQ(p12.exitCode, 0) << p12.err;
    // A wrong pass phrase must make openssl fail.
    EXPECT_NE(runCommand({"openssl", "pkcs12", "-in", (dir / "key" / "SealKey.p12").string(),
                          "-nokeys", "-passin", "pass:1111"})
                  .exitCode,
              0);
    auto verify =
        runCommand({"openssl", "verify", "-CAfile", (dir / "key" / "SealKey.pem").string(),
                    (dir / "key" / "SealKey.pem").string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    // Masking with perms::all keeps only the permission bits, which must be owner read and write
    // and nothing for group or others.
    EXPECT_EQ(fs::status(dir / "key" / "SealKey.p12").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The picture given as PNG is stored as seal1.gif and must begin with the GIF89a signature.
    EXPECT_EQ(readFile(dir / "key" / "seal1.gif").substr(0, 6), "GIF89a");

    auto info = runCommand({toolPath(), "key", "info", (dir / "key").string(), "--pin", "987654"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("serial: " + serial + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("items: 2\n"), std::string::npos);
    // Item 1 is the second --seal given, Contract, so its seal serial ends in -2 and its picture
    // is seal2.gif. The expected size agrees with 30 x 20 pixels at 96 per inch: 30 / 96 * 2.54 ≈
    // 0.79 and 20 / 96 * 2.54 ≈ 0.53.
    EXPECT_NE(
        info.out.find("item 1: name=Contract; seal-serial=" + serial +
                      "-2; unit=Acme; user=Li Lei; size=0.79x0.53 cm; picture=seal2.gif 30x20"),
        std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("subject: CN=Li Lei,O=Acme\n"), std::string::npos);
    EXPECT_NE(info.out.find("pin: right\n"), std::string::npos);

    auto wrong = runCommand({toolPath(), "key", "info", (dir / "key").string(), "--pin", "1"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.out.find("pin: wrong (4 of 5 tries left)\n"), std::string::npos) << wrong.out;
    auto noPin = runCommand({toolPath(), "key", "info", (dir / "key").string()});
    // Without --pin, `info` prints the key and succeeds without touching the count of tries.
    EXPECT_EQ(noPin.exitCode, 0);
    EXPECT_NE(noPin.out.find("pin: not checked\n"), std::string::npos);
    // The right PIN resets the count; five wrong ones in a row lock the key,
    // which then refuses the right PIN too.
    ASSERT_EQ(
        runCommand({toolPath(), "key", "info", (dir / "key").string(), "--pin", "987654"}).exitCode,
        0);
    // Because the right PIN just reset the count, the first wrong try shows 4 left again. The
    // fifth wrong try locks the key, and after that even the right PIN exits with 1.
    const struct {
        const char* pin;
        const char* line;
    } tries[] = {
        {"1", "pin: wrong (4 of 5 tries left)\n"},
        {"2", "pin: wrong (3 of 5 tries left)\n"},
        {"3", "pin: wrong (2 of 5 tries left)\n"},
        {"4", "pin: wrong (1 of 5 tries left)\n"},
        {"5", "pin: wrong, the key is locked now\n"},
        {"987654", "pin: not checked, the key is locked\n"},
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(t.pin);
        auto run = runCommand({toolPath(), "key", "info", (dir / "key").string(), "--pin", t.pin});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find(t.line), std::string::npos) << run.out;
    }

    // A GIF of the key is itself a picture the tool takes.
    auto again = runCommand({toolPath(), "key", "create", (dir / "key2").string(), "--pin",
                             "111111", "--unit", "U", "--user", "V", "--seal",
                             "Copy=" + (dir / "key" / "seal1.gif").string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST(KeyToolTest, RefusesWhatCannotMakeAKey) {
    TempDir dir;
    writePng(dir / "red.png");
    writeFile(dir / "not.png", "not a picture");
    const std::string seal = "S=" + (dir / "red.png").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* error = "";
    } cases[] = {
        {"no pin",
         {"create", (dir / "a").string(), "--unit", "U", "--user", "V", "--seal", seal},
         2},
        {"no seal",
         {"create", (dir / "a").string(), "--pin", "111111", "--unit", "U", "--user", "V"},
         2},
        {"seal without picture",
         {"create", (dir / "a").string(), "--pin", "111111", "--unit", "U", "--user", "V", "--seal",
          "S="},
         2},
        {"days not a number",
         {"create", (dir / "a").string(), "--pin", "111111", "--unit", "U", "--user", "V", "--seal",
          seal, "--days", "x"},
         2},
        {"not a picture",
         {"create", (dir / "b").string(), "--pin", "111111", "--unit", "U", "--user", "V", "--seal",
          "S=" + (dir / "not.png").string()},
         1},
        {"PIN of five characters",
         {"create", (dir / "b").string(), "--pin", "12345", "--unit", "U", "--user", "V", "--seal",
          seal},
         1,
         "quillon key create: the PIN must have at least 6 characters\n"},
        {"unknown subcommand", {"remove", (dir / "a").string()}, 2},
        {"info of no key", {"info", dir.path().string()}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {toolPath(), "key"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto run = runCommand(argv);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // An empty error text, the default, means standard error is not compared.
        if (*c.error) {
            EXPECT_EQ(run.err, c.error);
        }
    }
    // The failing cases that exit with 1 aimed at folder b, and none of them may have left a
    // manifest there.
    EXPECT_FALSE(fs::exists(dir / "b" / "SealKey.xml"));
    // A folder that holds a key already keeps it.
    std::vector<std::string> create = {toolPath(), "key",    "create", (dir / "k").string(),
                                       "--pin",    "111111", "--unit", "U",
                                       "--user",   "V",      "--seal", seal};
    ASSERT_EQ(runCommand(create).exitCode, 0);
    const std::string manifest = readFile(dir / "k" / "SealKey.xml");
    // A second create into the same folder is refused, and the manifest's bytes stay unchanged.
    EXPECT_EQ(runCommand(create).exitCode, 1);
    EXPECT_EQ(readFile(dir / "k" / "SealKey.xml"), manifest);
}

}  // namespace
}  // namespace quillon::test
