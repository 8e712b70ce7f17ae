// `quillon seal list`, `seal verify` and `seal delete`: a document sealed by
// `quillon seal place`, then changed the ways a document is changed after
// sealing (by our own commands, by qpdf, and by a small script appending
// incremental updates), each verified in a new process.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "platform/sealkit/KeyFixture.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

class SealVerifyToolTest : public ::testing::Test {
  protected:
    SealVerifyToolTest() {
        EXPECT_EQ(makeToolKey(key(), "123456", "Acme", "Li Lei",
                              {{"Official", picture()}, {"Contract", picture()}}),
                  "");
    }
    fs::path key() const { return dir_ / "key"; }
    static std::string picture() {
        return (sourceDir() / "resources" / "pictures" / "FORMHEADBMP.jpg").string();
    }
    // `seal place` of item on page 1 (protecting `protect` when given).
    CommandResult place(const fs::path& in, const fs::path& out, int item, double x,
                        const std::string& protect = {}) {
        std::vector<std::string> args = {toolPath(),
                                         "seal",
                                         "place",
                                         in.string(),
                                         out.string(),
                                         "--key",
                                         key().string(),
                                         "--pin",
                                         "123456",
                                         "--item",
                                         std::to_string(item),
                                         "--page",
                                         "1",
                                         "--at",
                                         std::to_string(x),
                                         "100"};
        if (!protect.empty()) args.insert(args.end(), {"--protect", protect});
        return runCommand(args);
    }
    CommandResult verify(const fs::path& file) {
        return runCommand({toolPath(), "seal", "verify", file.string()});
    }
    static CommandResult tamper(const std::string& what, const fs::path& in, const fs::path& out) {
        return runCommand({"python3", (sourceDir() / "tests" / "tools" / "tamper_seal.py").string(),
                           what, in.string(), out.string()});
    }
    // A two-page document sealed on page 1 protecting `protect` (the whole
    // document when empty).
    fs::path sealedTwoPages(const std::string& name, const std::string& protect = {}) {
        const fs::path two = dir_ / (name + "-pages.pdf"), sealed = dir_ / (name + ".pdf");
        auto grown = runCommand(
            {toolPath(), "pages", samplePdf().string(), two.string(), "--insert-blank", "2"});
        EXPECT_EQ(grown.exitCode, 0) << grown.err;
        auto placed = place(two, sealed, 0, 100, protect);
        EXPECT_EQ(placed.exitCode, 0) << placed.err;
        return sealed;
    }
    TempDir dir_;
};

// Each change of the table, made to a sealed and saved document, verified
// in a new process: valid, or invalid with the reason.
TEST_F(SealVerifyToolTest, TamperingTable) {
    struct Case {
        const char* what;
        std::string protect;  // the seal's protected pages; empty: the whole document
        std::function<CommandResult(const fs::path& in, const fs::path& out)> change;
        int exitCode;
        const char* says;
    };
    auto tool = [](std::vector<std::string> args) {
        return [args](const fs::path& in, const fs::path& out) {
            std::vector<std::string> full = {toolPath()};
            for (const auto& a : args)
                full.push_back(a == "IN" ? in.string() : a == "OUT" ? out.string() : a);
            return runCommand(full);
        };
    };
    auto script = [](const char* what) {
        return [what](const fs::path& in, const fs::path& out) { return tamper(what, in, out); };
    };
    auto qpdf = [](std::vector<std::string> args) {
        return [args](const fs::path& in, const fs::path& out) {
            std::vector<std::string> full = {"qpdf", in.string()};
            full.insert(full.end(), args.begin(), args.end());
            full.push_back(out.string());
            return runCommand(full);
        };
    };
    // Unsigned seals: intact is the best answer (exit status 2), a change
    // exit status 1 with its reason.
    const std::vector<Case> cases = {
        {"unchanged", {}, tool({"save", "IN", "OUT"}), 2, "#0 Official (page 1): intact; unsigned"},
        {"content changed",
         {},
         tool({"watermark", "IN", "OUT", "COPY", "--pages", "1"}),
         1,
         "changed: page 1: content"},
        {"content of an unprotected page changed", "1",
         tool({"watermark", "IN", "OUT", "COPY", "--pages", "2"}), 2, "intact"},
        {"page added",
         {},
         tool({"pages", "IN", "OUT", "--insert-blank", "3"}),
         1,
         "changed: page list changed"},
        {"page added, chosen pages protected", "1",
         tool({"pages", "IN", "OUT", "--insert-blank", "3"}), 2, "intact"},
        {"page deleted",
         {},
         tool({"pages", "IN", "OUT", "--delete", "2"}),
         1,
         "changed: page list changed"},
        {"page deleted, chosen pages protected", "1", tool({"pages", "IN", "OUT", "--delete", "2"}),
         2, "intact"},
        {"pages reordered", {}, qpdf({"--pages", ".", "2,1", "--"}), 1, "changed: "},
        {"text annotation added", {}, script("note"), 1, "changed: page 1: annotation added"},
        {"crop box", {}, script("cropbox"), 1, "changed: page 1: crop box"},
        {"rotation", {}, script("rotate"), 1, "changed: page 1: rotation"},
        {"content stream dictionary alone",
         {},
         script("decode"),
         1,
         "changed: page 1: content stream dictionary"},
        {"font rebound", {}, script("rebind"), 1, "changed: page 1: font F1 rebound"},
        {"seal moved", {}, script("move"), 1, "changed: seal moved"},
        {"second annotation on the genuine record",
         {},
         script("fake"),
         1,
         "#1 Official (page 1): changed: record taken from another seal"},
        {"page redefined in an object stream",
         {},
         script("objstm"),
         1,
         "changed: page 1: rotation"},
        {"record cut short", {}, script("record"), 1, "changed: record edited"},
        {"record replaced", {}, script("garble"), 1, "unreadable: its record cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::to_string(&c - cases.data());
        const fs::path sealed = sealedTwoPages("sealed" + name, c.protect);
        const fs::path out = dir_ / ("changed" + name + ".pdf");
        auto made = c.change(sealed, out);
        ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
        auto r = verify(out);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("changed") != std::string::npos, c.exitCode == 1) << r.out;
    }
}

// Another seal added later leaves the first valid; the list shows both in
// order; deleting goes newest first and the remaining seal stays valid.
TEST_F(SealVerifyToolTest, ListAndDeleteLastInFirstOut) {
    const fs::path one = dir_ / "one.pdf", two = dir_ / "two.pdf";
    ASSERT_EQ(place(samplePdf(), one, 0, 100).exitCode, 0);
    ASSERT_EQ(place(one, two, 1, 300).exitCode, 0);
    auto v = verify(two);
    EXPECT_EQ(v.exitCode, 2) << v.out;
    EXPECT_NE(v.out.find("#0 Official (page 1): intact; unsigned\n#1 Contract (page 1): intact; "
                         "unsigned\n"),
              std::string::npos)
        << v.out;

    auto list = runCommand({toolPath(), "seal", "list", two.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("seals: 2\n"), std::string::npos) << list.out;
    for (const char* part : {"\n0\t1\tkey\tOfficial\tAcme\tLi Lei\t", "\n1\t1\tkey\tContract\t",
                             "\tintact\tunsigned\n"})
        EXPECT_NE(list.out.find(part), std::string::npos) << part << " in " << list.out;
    // The texts the tool takes from the language table follow the user's
    // locale for messages, English unless it names Chinese; the user's
    // language setting is left alone.
    const struct {
        std::vector<std::string> env;
        const char* protects;
        const char* noSuchSeal;
    } languages[] = {
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=C"}, "\tDocument content\t", "select a valid seal"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, "\tDocument content\t",
         "select a valid seal"},
        {{"LC_ALL=", "LC_MESSAGES=zh_CN.UTF-8", "LANG=C"}, "\t文档内容保护\t", "请选择有效的签章"},
        {{"LC_ALL=zh_TW.UTF-8", "LANG=C"}, "\t文件內容保護\t", "請選擇有效的簽章"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.env.back());
        auto in = [&](std::vector<std::string> args) {
            std::vector<std::string> full = {"env"};
            full.insert(full.end(), l.env.begin(), l.env.end());
            full.push_back(toolPath());
            full.insert(full.end(), args.begin(), args.end());
            return runCommand(full);
        };
        EXPECT_NE(in({"seal", "list", two.string()}).out.find(l.protects), std::string::npos);
        auto none = in({"seal", "place", two.string(), (dir_ / "not.pdf").string(), "--key",
                        key().string(), "--pin", "123456", "--item", "7", "--page", "1", "--at",
                        "100", "100"});
        EXPECT_NE(none.exitCode, 0);
        EXPECT_NE(none.err.find(l.noSuchSeal), std::string::npos) << none.err;
    }

    auto del = [&](const fs::path& in, const fs::path& out, std::vector<std::string> more) {
        std::vector<std::string> args = {toolPath(),     "seal",       "delete",
                                         in.string(),    out.string(), "--key",
                                         key().string(), "--pin",      "123456"};
        args.insert(args.end(), more.begin(), more.end());
        return runCommand(args);
    };
    const fs::path refused = dir_ / "refused.pdf", left = dir_ / "left.pdf",
                   none = dir_ / "none.pdf";
    auto outOfOrder = del(two, refused, {"--index", "0"});
    EXPECT_EQ(outOfOrder.exitCode, 3);
    EXPECT_NE(outOfOrder.err.find("(20)"), std::string::npos) << outOfOrder.err;
    EXPECT_EQ(del(two, refused, {"--pin", "9999"}).exitCode, 3);
    EXPECT_EQ(del(two, refused, {"--index", "7"}).exitCode, 2);
    EXPECT_FALSE(fs::exists(refused));

    auto deleted = del(two, left, {"--index", "1"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_NE(deleted.out.find("deleted: #1 Contract\nseals left: 1\n"), std::string::npos)
        << deleted.out;
    const std::string before = readFile(two), after = readFile(left);
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "not an incremental update";
    EXPECT_EQ(runCommand({"qpdf", "--check", left.string()}).exitCode, 0);
    auto remaining = verify(left);
    EXPECT_EQ(remaining.exitCode, 2) << remaining.out;
    EXPECT_NE(remaining.out.find("#0 Official (page 1): intact; unsigned\n"), std::string::npos)
        << remaining.out;

    ASSERT_EQ(del(left, none, {}).exitCode, 0);
    auto empty = verify(none);
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.out.find("no seals"), std::string::npos) << empty.out;
    EXPECT_EQ(del(none, refused, {}).exitCode, 3);

    EXPECT_EQ(runCommand({toolPath(), "seal", "verify"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "seal", "list", "a.pdf", "b.pdf"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "seal", "delete", two.string(), left.string()}).exitCode, 2);
}

// A signed seal: the list says its signature verifies, verify counts it,
// and the XML list a host reads carries the certificate.
TEST_F(SealVerifyToolTest, SignedSealIsListedWithItsSignature) {
    const fs::path sealed = dir_ / "sealed.pdf", signedFile = dir_ / "signed.pdf";
    const fs::path trust = dir_ / "trust";
    ASSERT_EQ(place(samplePdf(), sealed, 0, 100).exitCode, 0);
    auto signedSeal = runCommand({toolPath(), "seal", "sign", sealed.string(), signedFile.string(),
                                  "--key", key().string(), "--pin", "123456", "--index", "0"});
    ASSERT_EQ(signedSeal.exitCode, 0) << signedSeal.err;
    auto check = [&](const fs::path& file) {
        return runCommand({toolPath(), "seal", "verify", file.string(), "--trust", trust.string()});
    };

    // Signed by a key the trust store does not hold: never the all-good
    // answer; once its certificate is trusted, it is.
    auto untrusted = check(signedFile);
    EXPECT_EQ(untrusted.exitCode, 2) << untrusted.out;
    EXPECT_NE(untrusted.out.find("intact; signature valid; signer untrusted CN=Li Lei, O=Acme"),
              std::string::npos)
        << untrusted.out;
    ASSERT_EQ(runCommand({toolPath(), "trust", "add", (key() / "SealKey.pem").string(), "--trust",
                          trust.string()})
                  .exitCode,
              0);
    auto trusted = check(signedFile);
    EXPECT_EQ(trusted.exitCode, 0) << trusted.out;
    EXPECT_NE(trusted.out.find("intact; signature valid; signer trusted CN=Li Lei, O=Acme"),
              std::string::npos)
        << trusted.out;

    // Anyone can make a key with the same unit and user names: its seal is
    // not listed like the genuine one.
    const fs::path impostorKey = dir_ / "impostor", impostorSealed = dir_ / "impostor-sealed.pdf",
                   impostorSigned = dir_ / "impostor-signed.pdf";
    ASSERT_EQ(makeToolKey(impostorKey, "654321", "Acme", "Li Lei", {{"Official", picture()}}), "");
    ASSERT_EQ(runCommand({toolPath(), "seal", "place", samplePdf().string(),
                          impostorSealed.string(), "--key", impostorKey.string(), "--pin", "654321",
                          "--item", "0", "--page", "1", "--at", "100", "100"})
                  .exitCode,
              0);
    ASSERT_EQ(
        runCommand({toolPath(), "seal", "sign", impostorSealed.string(), impostorSigned.string(),
                    "--key", impostorKey.string(), "--pin", "654321", "--index", "0"})
            .exitCode,
        0);
    auto impostor = check(impostorSigned);
    EXPECT_EQ(impostor.exitCode, 2) << impostor.out;
    EXPECT_NE(impostor.out.find("signer untrusted CN=Li Lei, O=Acme"), std::string::npos)
        << impostor.out;

    auto list =
        runCommand({toolPath(), "seal", "list", signedFile.string(), "--trust", trust.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("\tintact\tsignature valid; signer trusted CN=Li Lei, O=Acme"),
              std::string::npos)
        << list.out;

    auto xml = runCommand({toolPath(), "seal", "list", signedFile.string(), "--xml"});
    ASSERT_EQ(xml.exitCode, 0) << xml.err;
    for (const char* part : {"<Item-0>", "<SignatureName>Official</SignatureName>",
                             "<SignatureCert>True</SignatureCert>", "<SignatureCertContext>",
                             "<SignatureResult>True</SignatureResult>"})
        EXPECT_NE(xml.out.find(part), std::string::npos) << part << " in " << xml.out;
}

// A check only reads: a read-only file and a document that forbids changes
// are checked, and their bytes stay as they were.
TEST_F(SealVerifyToolTest, CheckingWritesNothing) {
    const fs::path sealed = dir_ / "sealed.pdf", locked = dir_ / "locked.pdf",
                   fillable = dir_ / "fillable.pdf", whole = dir_ / "whole.pdf";
    ASSERT_EQ(place(samplePdf(), sealed, 0, 100).exitCode, 0);
    ASSERT_EQ(runCommand({"qpdf", "--encrypt", "", "owner-secret", "128", "--use-aes=y",
                          "--modify=none", "--", sealed.string(), locked.string()})
                  .exitCode,
              0);
    // Forbids changes but lets forms be filled in.
    ASSERT_EQ(runCommand({"qpdf", "--encrypt", "", "owner-secret", "128", "--use-aes=y",
                          "--modify-other=n", "--annotate=n", "--form=y", "--", sealed.string(),
                          fillable.string()})
                  .exitCode,
              0);
    ASSERT_EQ(runCommand({toolPath(), "save", sealed.string(), whole.string(), "--full"}).exitCode,
              0);
    for (const fs::path& file : {sealed, locked, fillable}) {
        SCOPED_TRACE(file.filename().string());
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        const std::string before = readFile(file);
        auto checked = verify(file);
        EXPECT_NE(checked.out.find("#0 Official (page 1): "), std::string::npos)
            << checked.out << checked.err;
        auto listed = runCommand({toolPath(), "seal", "list", file.string()});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find("seals: 1\n"), std::string::npos) << listed.out;
        EXPECT_EQ(readFile(file), before);
    }
    // Unsigned: intact at best, never the all-good answer.
    EXPECT_EQ(verify(sealed).exitCode, 2);
    // Written whole since sealing: the revision before the seal is gone.
    auto rewritten = verify(whole);
    EXPECT_EQ(rewritten.exitCode, 2);
    EXPECT_NE(rewritten.out.find("history not available"), std::string::npos) << rewritten.out;
}

// The JSON form, read by Python's own parser.
TEST_F(SealVerifyToolTest, VerdictsAsJson) {
    const fs::path sealed = dir_ / "sealed.pdf", json = dir_ / "verdicts.json";
    ASSERT_EQ(place(samplePdf(), sealed, 0, 100).exitCode, 0);
    auto r = runCommand({toolPath(), "seal", "verify", sealed.string(), "--json"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    writeFile(json, r.out);
    auto parsed = runCommand(
        {"python3", "-c",
         "import json, sys\n"
         "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
         "s = d['seals'][0]\n"
         "print(d['status'], len(d['seals']), s['index'], s['page'], s['name'], s['user'],\n"
         "      s['integrity']['state'], s['signature']['state'], s['signer']['state'])\n",
         json.string()});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "2 1 0 1 Official Li Lei intact none none\n");
}

}  // namespace
}  // namespace quillon::test
