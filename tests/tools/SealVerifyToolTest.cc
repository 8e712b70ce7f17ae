// `quillon seal list`, `seal verify` and `seal delete`: a document sealed by
// `quillon seal place`, then changed the ways a document is changed after
// sealing (by our own commands, by qpdf, and by a small script appending
// incremental updates), each verified in a new process.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sealkit/KeyFixture.h"
#include "support/TestSupport.h"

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
        // Where a protected page stands is part of what the seal vouches
        // for: bytes edited in place leave no revision to compare, the
        // drawing digest binds it.
        {"pages swapped in place, both protected", "1,2", script("inplace-kids"), 1,
         "changed: page 1: moved to page 2 (not where it stood when sealed)"},
        {"pages swapped in place, page 1 alone protected", "1", script("inplace-kids"), 1,
         "changed: page 1: moved to page 2 (not where it stood when sealed)"},
        {"pages swapped in an update, page 1 alone protected", "1", script("kids"), 1,
         "changed: page 1: moved to page 2 (the pages are in another order)"},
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
        {"font renamed in place",
         {},
         script("inplace-font"),
         1,
         "page 1: drawing is not the one stored at sealing"},
        {"comment on an unprotected page", "1", script("note-page-2"), 2, "intact"},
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

// A page inserted before the only protected page moves it without putting
// the pages in another order: a warning that names where it went, for the
// sealed and for the signed seal, whose signed drawing binds where it stood.
TEST_F(SealVerifyToolTest, APageInsertedBeforeTheProtectedPageIsAWarning) {
    const fs::path sealed = sealedTwoPages("before", "1"), signedFile = dir_ / "before-signed.pdf";
    ASSERT_EQ(runCommand({toolPath(), "seal", "sign", sealed.string(), signedFile.string(), "--key",
                          key().string(), "--pin", "123456", "--index", "0"})
                  .exitCode,
              0);
    for (const fs::path& base : {sealed, signedFile}) {
        SCOPED_TRACE(base.filename().string());
        const fs::path out = dir_ / ("inserted-" + base.filename().string());
        ASSERT_EQ(runCommand({toolPath(), "pages", base.string(), out.string(), "--insert-blank",
                              "1"})
                      .exitCode,
                  0);
        auto r = verify(out);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("#0 Official (page 2): intact (warning: page 1: now page 2)"),
                  std::string::npos)
            << r.out;
    }
}

// ---- A forger's table ------------------------------------------------------------

// The seal manual (tests/fixtures/make_seal_manual.py) sealed on page 1,
// protecting the whole document, and a signed copy whose signer the trust
// store holds: the two documents a forger starts from.
class SealForgeryTest : public SealVerifyToolTest {
  protected:
    void SetUp() override {
        auto made = runCommand(
            {"python3", (sourceDir() / "tests" / "fixtures" / "make_seal_manual.py").string(),
             dir_.path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        ASSERT_EQ(runCommand({"qpdf", "--check", manual().string()}).exitCode, 0);
        auto sealed = placeOn(manual(), this->sealed(), 1, 300, 40);
        ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
        auto signedSeal =
            runCommand({toolPath(), "seal", "sign", this->sealed().string(), signedFile().string(),
                        "--key", key().string(), "--pin", "123456", "--index", "0"});
        ASSERT_EQ(signedSeal.exitCode, 0) << signedSeal.err;
        ASSERT_EQ(runCommand({toolPath(), "trust", "add", (key() / "SealKey.pem").string(),
                              "--trust", trust().string()})
                      .exitCode,
                  0);
    }
    fs::path manual(bool needAppearances = false) const {
        return dir_ / (needAppearances ? "seal-manual-na.pdf" : "seal-manual.pdf");
    }
    fs::path flat() const { return dir_ / "seal-flat.pdf"; }
    fs::path sealed() const { return dir_ / "manual-sealed.pdf"; }
    fs::path signedFile() const { return dir_ / "manual-signed.pdf"; }
    fs::path trust() const { return dir_ / "trust"; }
    CommandResult placeOn(const fs::path& in, const fs::path& out, int page, double x, double y,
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
                                         "0",
                                         "--page",
                                         std::to_string(page),
                                         "--at",
                                         std::to_string(x),
                                         std::to_string(y)};
        if (!protect.empty()) args.insert(args.end(), {"--protect", protect});
        return runCommand(args);
    }
    CommandResult check(const fs::path& file) {
        return runCommand(
            {toolPath(), "seal", "verify", file.string(), "--trust", trust().string()});
    }
    // The genuine seal's line of the tool's answer.
    static std::string genuineLine(const std::string& out) {
        const size_t at = out.find("#0 Official (page 1): ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    }
};

// Every kind of the generator, made from the sealed and from the signed
// manual and checked in a new process: what the genuine seal's verdict
// says, and the exit status. Changes to what a protected page shows or to
// what the reader does on opening make the seal changed; additions that
// cannot alter a protected page are warnings; seal objects that read only
// by repair cannot be checked; what the seal code and a careful editor do
// leaves it intact.
// The table runs in shards, each a test of its own, so that CTest spreads
// its hundred-odd processes over the machine's cores.
class SealForgeryTable : public SealForgeryTest, public ::testing::WithParamInterface<int> {
  public:
    static constexpr int kShards = 4;
};

TEST_P(SealForgeryTable, EveryKindOfTheGeneratorIsFoundAndNamed) {
    struct Case {
        const char* kind;
        const char* state;  // the genuine seal's state, as the line starts
        int unsignedStatus, signedStatus;
        const char* says;  // a part of the genuine seal's line
        // The signed seal's state when it differs: the signature's own
        // revision read by repair breaks the history after the seal.
        const char* signedState = nullptr;
    };
    const std::vector<Case> cases = {
        // Updates to what a protected page draws.
        {"note", "changed", 1, 1, "page 1: annotation added"},
        {"rebind", "changed", 1, 1, "page 1: font F1 rebound"},
        {"cropbox", "changed", 1, 1, "page 1: crop box"},
        {"rotate", "changed", 1, 1, "page 1: rotation"},
        {"decode", "changed", 1, 1, "page 1: content stream dictionary"},
        {"objstm", "changed", 1, 1, "page 1: rotation"},
        {"move", "changed", 1, 1, "seal moved"},
        {"encoding", "changed", 1, 1, "page 1: font F1 changed"},
        {"appearance-state", "changed", 1, 1, "page 2: annotation changed"},
        {"field-value", "changed", 1, 1, "page 2: annotation changed"},
        {"ocg-off", "changed", 1, 1, "document: optional content"},
        {"ocmd-policy", "changed", 1, 1, "page 2: property list MC0 changed"},
        {"link-action", "changed", 1, 1, "page 1: annotation changed"},
        {"bookmark-reset", "changed", 1, 1, "bookmark \"Read me\": action added after seal #0"},
        // The history: read from the bytes, by number and generation, the
        // page tree walked down.
        {"no-prev", "changed", 1, 1, "history broken after revision"},
        {"skip-prev", "changed", 1, 1, "history broken after revision"},
        {"stray-bytes", "changed", 1, 1, "belong to no object or section"},
        {"new-generation", "changed", 1, 1, "page 1: font F1 changed"},
        {"ref-generation", "changed", 1, 1, "page 1: content"},
        {"stray-parent", "changed", 1, 1, "page 1: media box read up its Parent"},
        {"new-root", "changed", 1, 1, "page 1: rotation"},
        {"seal-generation", "changed", 1, 1, "seal is on no page a reader shows"},
        {"seal-ref-generation", "changed", 1, 1, "seal is on no page a reader shows"},
        // What makes readers rebuild the file from its bytes, or start
        // reading it elsewhere than at its last revision, and a page tree
        // that counts fewer pages than it holds.
        {"tail-padding", "changed", 1, 1, "past where readers look for its end"},
        {"hidden-header", "changed", 1, 1, "that its section does not list"},
        {"dangling-reference", "changed", 1, 1,
         "refers to object 9999, which the file does not hold"},
        {"table-from-one", "changed", 1, 1, "numbers from 1 a row that readers take for object 0"},
        {"restore-old-bytes", "changed", 1, 1, "is written again at offset"},
        {"objstm-offset", "changed", 1, 1, "where its entry says, the same for every reader"},
        {"count-hides", "changed", 1, 1, "page 3: hidden (the page tree now counts 2 pages)"},
        {"inplace-count", "changed", 1, 1, "page 3: hidden"},
        {"linearized-claim", "changed", 1, 1, "says the file is linearized"},
        // A key given twice: readers differ on which value they draw.
        {"duplicate-key", "changed", 1, 1, "a dictionary key given twice (/Contents)"},
        // What the reader does on opening.
        {"open-action-ocg", "changed", 1, 1, "open action changed after seal #0"},
        {"open-action-elsewhere", "changed", 1, 1, "open action changed after seal #0"},
        {"document-script", "changed", 1, 1, "document script \"init\" added after seal #0"},
        {"page-action", "changed", 1, 1, "page 1: additional action (O) added after seal #0"},
        {"portfolio", "changed", 1, 1, "portfolio added after seal #0"},
        {"open-action-alert", "intact", 2, 2, "warning: open action changed after seal #0"},
        {"embedded-file", "intact", 2, 2,
         "warning: embedded file \"notes.pdf\" added after seal #0"},
        // Edits in place: no revision to compare, the drawing digest tells.
        {"inplace-encoding", "changed", 1, 1, "page 1: drawing is not the one"},
        {"inplace-appearance", "changed", 1, 1, "page 1: drawing is not the one"},
        {"inplace-mediabox", "changed", 1, 1, "page 2: drawing is not the one"},
        {"inplace-rotate", "changed", 1, 1, "page 3: drawing is not the one"},
        {"inplace-field-value", "changed", 1, 1, "page 2: drawing is not the one"},
        {"inplace-ocg", "changed", 1, 1,
         "document: optional content or form defaults are not those"},
        {"inplace-open-action", "changed", 1, 1, "document: actions on opening are not those"},
        // The seal's place: bound by the signature, kept beside the record
        // of an unsigned seal.
        {"inplace-move", "changed", 1, 1, "seal moved"},
        // Damage only a repairing reader reads through, a key given twice
        // among it.
        {"inplace-duplicate-key", "cannot be checked", 1, 1,
         "a dictionary key given twice (/Rotate)"},
        {"damage-rect", "cannot be checked", 1, 1, "can only be read by repair"},
        // A definition hidden where no revision reads it, which a reader
        // made to rebuild the file draws.
        {"inplace-rebuild-entry", "cannot be checked", 1, 1,
         "object 3 is written again at offset", "changed"},
        {"inplace-rebuild-startxref", "cannot be checked", 1, 1,
         "object 3 is written again at offset", "changed"},
        {"damage-length", "cannot be checked", 1, 1, "can only be read by repair"},
        {"damage-offset", "cannot be checked", 1, 1, "can only be read by repair"},
        // Intact: a change undone, an inherited entry moved unchanged.
        {"undo", "intact", 2, 0, "intact"},
        {"move-inherited", "intact", 2, 0, "intact"},
        // The seal gone from the newest revision: what it protected is
        // still compared from the revision that placed it.
        {"unseal-stamp", "changed", 1, 1, ", and page 1 it protected has changed; page 1: content"},
        {"unseal-drop", "changed", 1, 1, ", and page 1 it protected has changed; page 1: content"},
        {"unseal-only", "removed", 2, 2, "(warning: seal #0 removed after revision "},
        {"annots-ref", "changed", 1, 1, "page 1: annotation list is no list readers read alike"},
        {"annots-self", "changed", 1, 1, "page 1: annotation list is no list readers read alike"},
        {"annots-loop", "changed", 1, 1, "page 1: annotation list is no list readers read alike"},
    };
    // The generator's kinds for the two-page sample (see TamperingTable).
    const std::vector<std::string> elsewhere = {
        "record",          "garble",          "fake",          "inplace-font",
        "note-page-2",     "bookmark-goto",   "page-2-script", "field-script",
        "freetext-page-2", "freetext",        "hoist",         "hoist-rotate",
        "hoist-media-box", "hoist-resources", "kids",          "inplace-kids",
        "repeat-seal",     "encrypt-later",   "unseal-hidden"};
    // Whether every kind is tabled is asked once, by the first shard, so a
    // kind left out is reported once, not by every shard.
    if (GetParam() == 0) {
        auto kinds = runCommand(
            {"python3", (sourceDir() / "tests" / "tools" / "tamper_seal.py").string(), "--list"});
        ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
        size_t listed = 0;
        for (size_t at = 0; at < kinds.out.size(); at = kinds.out.find('\n', at) + 1) {
            const std::string kind = kinds.out.substr(at, kinds.out.find('\t', at) - at);
            ++listed;
            const bool tabled =
                std::any_of(cases.begin(), cases.end(),
                            [&](const Case& c) { return kind == c.kind; }) ||
                std::find(elsewhere.begin(), elsewhere.end(), kind) != elsewhere.end();
            EXPECT_TRUE(tabled) << "the generator's kind " << kind << " is in no table";
        }
        EXPECT_EQ(listed, cases.size() + elsewhere.size());
    }
    for (size_t i = static_cast<size_t>(GetParam()); i < cases.size(); i += kShards) {
        const Case& c = cases[i];
        for (const bool isSigned : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (isSigned ? ", signed" : ", sealed"));
            const fs::path out =
                dir_ / (std::string(c.kind) + (isSigned ? "-signed.pdf" : "-sealed.pdf"));
            auto made = tamper(c.kind, isSigned ? signedFile() : sealed(), out);
            ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
            auto r = check(out);
            EXPECT_EQ(r.exitCode, isSigned ? c.signedStatus : c.unsignedStatus) << r.out << r.err;
            const std::string line = genuineLine(r.out);
            const char* state = isSigned && c.signedState ? c.signedState : c.state;
            EXPECT_EQ(line.rfind(std::string("#0 Official (page 1): ") + state, 0), 0u) << r.out;
            EXPECT_NE(line.find(c.says), std::string::npos) << r.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SealForgeryTable, ::testing::Range(0, SealForgeryTable::kShards));

// What must stay intact: made by the seal code and the tool, or by a
// careful hand, from the sealed and the signed manual.
TEST_F(SealForgeryTest, ControlsStayIntact) {
    const fs::path pageOne = dir_ / "page-one.pdf", pageOneSigned = dir_ / "page-one-signed.pdf";
    ASSERT_EQ(placeOn(manual(), pageOne, 1, 300, 40, "1").exitCode, 0);
    ASSERT_EQ(runCommand({toolPath(), "seal", "sign", pageOne.string(), pageOneSigned.string(),
                          "--key", key().string(), "--pin", "123456", "--index", "0"})
                  .exitCode,
              0);
    const fs::path formSealed = dir_ / "form-sealed.pdf", formSigned = dir_ / "form-signed.pdf";
    ASSERT_EQ(placeOn(manual(true), formSealed, 1, 300, 40).exitCode, 0);
    ASSERT_EQ(runCommand({toolPath(), "seal", "sign", formSealed.string(), formSigned.string(),
                          "--key", key().string(), "--pin", "123456", "--index", "0"})
                  .exitCode,
              0);
    const fs::path flatSealed = dir_ / "flat-sealed.pdf", flatSigned = dir_ / "flat-signed.pdf";
    ASSERT_EQ(placeOn(flat(), flatSealed, 1, 200, 100).exitCode, 0);
    ASSERT_EQ(runCommand({toolPath(), "seal", "sign", flatSealed.string(), flatSigned.string(),
                          "--key", key().string(), "--pin", "123456", "--index", "0"})
                  .exitCode,
              0);
    using Change = std::function<CommandResult(const fs::path& in, const fs::path& out)>;
    auto tool = [](std::vector<std::string> args) -> Change {
        return [args](const fs::path& in, const fs::path& out) {
            std::vector<std::string> full = {toolPath()};
            for (const auto& a : args)
                full.push_back(a == "IN" ? in.string() : a == "OUT" ? out.string() : a);
            return runCommand(full);
        };
    };
    auto script = [](const char* what) -> Change {
        return [what](const fs::path& in, const fs::path& out) { return tamper(what, in, out); };
    };
    auto keep = [](const fs::path& in, const fs::path& out) {
        fs::copy_file(in, out);
        return CommandResult{0, {}, {}};
    };
    auto seal = [this](int page, double x, double y) -> Change {
        return [this, page, x, y](const fs::path& in, const fs::path& out) {
            return placeOn(in, out, page, x, y);
        };
    };
    struct Case {
        const char* what;
        fs::path sealedBase, signedBase;
        Change change;
        const char* state;
    };
    const std::vector<Case> cases = {
        {"a later intact seal on another page", sealed(), signedFile(), seal(3, 200, 450),
         "intact"},
        {"a second intact seal on the protected page, over nothing it shows", sealed(),
         signedFile(), seal(1, 300, 470), "intact"},
        {"the document information", sealed(), signedFile(),
         tool({"set-info", "IN", "OUT", "Title", "Another title"}), "intact"},
        {"a page added, page 1 alone protected", pageOne, pageOneSigned,
         tool({"pages", "IN", "OUT", "--insert-blank", "2"}), "intact"},
        {"a comment on an unprotected page", pageOne, pageOneSigned, script("note-page-2"),
         "intact"},
        {"a change undone by a later update", sealed(), signedFile(), script("undo"), "intact"},
        {"an inherited attribute moved unchanged to the node above", sealed(), signedFile(),
         script("move-inherited"), "intact"},
        {"a bookmark that only goes to a page", sealed(), signedFile(), script("bookmark-goto"),
         "intact"},
        {"a form that asks for its appearances, sealed then signed", formSealed, formSigned, keep,
         "intact"},
        {"a form that asks for its appearances, sealed twice on the protected page", formSealed,
         formSigned, seal(1, 300, 470), "intact"},
        {"a free-text comment on an unprotected page", pageOne, pageOneSigned,
         script("freetext-page-2"), "intact"},
        {"media box, crop box, rotation and resources moved unchanged from the pages to their "
         "parent",
         flatSealed, flatSigned, script("hoist"), "intact"},
        {"written whole by the tool", sealed(), signedFile(), tool({"save", "IN", "OUT", "--full"}),
         "history not available"},
        {"the seal moved with its key", sealed(), signedFile(),
         tool({"seal", "move", "IN", "OUT", "--key", key().string(), "--pin", "123456", "--index",
               "0", "--at", "200", "200"}),
         "intact"},
    };
    for (const Case& c : cases) {
        for (const bool isSigned : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (isSigned ? ", signed" : ", sealed"));
            const fs::path out = dir_ / ("control-" + std::to_string(&c - cases.data()) +
                                         (isSigned ? "-signed.pdf" : "-sealed.pdf"));
            auto made = c.change(isSigned ? c.signedBase : c.sealedBase, out);
            ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
            auto r = check(out);
            const std::string line = genuineLine(r.out);
            EXPECT_EQ(line.rfind(std::string("#0 Official (page 1): ") + c.state, 0), 0u) << r.out;
            EXPECT_EQ(line.find("warning"), std::string::npos) << r.out;
            // Signed by a trusted signer, intact, and alone: all good.
            const bool alone = r.out.find("#1 ") == std::string::npos;
            EXPECT_EQ(r.exitCode, isSigned && alone && std::string(c.state) == "intact" ? 0 : 2)
                << r.out;
        }
    }
}

// The twin of each control above: the same kind of update, but one that
// changes what a protected page shows, stays changed.
TEST_F(SealForgeryTest, TwinsOfTheControlsStayChanged) {
    const fs::path pageOne = dir_ / "twin-page-one.pdf";
    ASSERT_EQ(placeOn(manual(), pageOne, 1, 300, 40, "1").exitCode, 0);
    const fs::path formSealed = dir_ / "twin-form-sealed.pdf", formTwice = dir_ / "twin-form-2.pdf";
    ASSERT_EQ(placeOn(manual(true), formSealed, 1, 300, 40).exitCode, 0);
    ASSERT_EQ(placeOn(formSealed, formTwice, 1, 300, 470).exitCode, 0);
    const fs::path flatSealed = dir_ / "twin-flat-sealed.pdf";
    ASSERT_EQ(placeOn(flat(), flatSealed, 1, 200, 100).exitCode, 0);
    const struct {
        const char* kind;
        fs::path base;
        const char* says;
    } cases[] = {
        // The later seal, changed as well, now counts as an annotation added.
        {"field-value", formTwice, "page 2: annotation changed"},
        {"freetext", pageOne, "changed: page 1: annotation added"},
        {"hoist-rotate", flatSealed, "changed: page 1: rotation"},
        {"hoist-media-box", flatSealed, "changed: page 1: media box"},
        {"hoist-resources", flatSealed, "changed: page 1: font F1 removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path out = dir_ / (std::string("twin-") + c.kind + ".pdf");
        auto made = tamper(c.kind, c.base, out);
        ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
        auto r = check(out);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(genuineLine(r.out).find(c.says), std::string::npos) << r.out;
    }
}

// Page 1 alone protected: a script run from elsewhere (opening page 2, a
// calculation of the form) may still set what page 1 shows, the cautious
// way actions are judged, and makes the seal changed.
TEST_F(SealForgeryTest, ActionsRunFromOutsideTheProtectedPagesAreNamed) {
    const fs::path pageOne = dir_ / "page-one.pdf", pageOneSigned = dir_ / "page-one-signed.pdf";
    ASSERT_EQ(placeOn(manual(), pageOne, 1, 300, 40, "1").exitCode, 0);
    ASSERT_EQ(runCommand({toolPath(), "seal", "sign", pageOne.string(), pageOneSigned.string(),
                          "--key", key().string(), "--pin", "123456", "--index", "0"})
                  .exitCode,
              0);
    const struct {
        const char* kind;
        const char* says;
    } cases[] = {
        {"page-2-script", "changed: page 2: additional action (O) added after seal #0"},
        {"field-script", "changed: field \"agree\": additional action (C) added after seal #0"},
    };
    for (const auto& c : cases) {
        for (const fs::path& base : {pageOne, pageOneSigned}) {
            SCOPED_TRACE(std::string(c.kind) + " from " + base.filename().string());
            const fs::path out = dir_ / (std::string(c.kind) + "-" + base.filename().string());
            auto made = tamper(c.kind, base, out);
            ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
            auto r = check(out);
            EXPECT_EQ(r.exitCode, 1) << r.out;
            EXPECT_NE(genuineLine(r.out).find(c.says), std::string::npos) << r.out;
        }
    }
}

// The seal list a host reads says a seal holds exactly when the check
// does, whatever the record was last marked with: forgeries the stored
// fingerprints do not see among them.
TEST_F(SealForgeryTest, TheSealListAHostReadsSaysWhatTheCheckSays) {
    const struct {
        const char* kind;  // empty: the sealed manual as it is
        const char* result;
    } cases[] = {
        {"", "True"},
        {"bookmark-goto", "True"},
        {"encoding", "False"},
        {"ocg-off", "False"},
        {"bookmark-reset", "False"},
        {"inplace-encoding", "False"},
        {"damage-rect", "False"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.kind ? c.kind : "as sealed");
        fs::path file = sealed();
        if (*c.kind) {
            file = dir_ / (std::string("list-") + c.kind + ".pdf");
            auto made = tamper(c.kind, sealed(), file);
            ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
        }
        auto xml = runCommand({toolPath(), "seal", "list", file.string(), "--xml"});
        ASSERT_EQ(xml.exitCode, 0) << xml.err;
        EXPECT_NE(xml.out.find(std::string("<SignatureResult>") + c.result + "</SignatureResult>"),
                  std::string::npos)
            << xml.out;
        EXPECT_EQ(check(file).exitCode == 1, std::string(c.result) == "False");
    }
}

// Seals an earlier revision held and the newest does not, one annotation
// listed as two seals, pages added after a seal over every page, and records
// a later revision encrypted: each named, with the exit status the table
// gives, checked in a new process; the seal-list XML a host reads never
// says True where the check does not. Controls: the owner's own removal
// only warns, and a later seal elsewhere stays intact beside a removed one.
TEST_F(SealForgeryTest, RemovedRepeatedAndAddedToAreNamed) {
    const fs::path pageOne = dir_ / "gone-page-one.pdf", pageOneSigned = dir_ / "gone-one-s.pdf";
    ASSERT_EQ(placeOn(manual(), pageOne, 1, 300, 40, "1").exitCode, 0);
    const auto sign = [&](const fs::path& in, const fs::path& out, int index) {
        return runCommand({toolPath(), "seal", "sign", in.string(), out.string(), "--key",
                           key().string(), "--pin", "123456", "--index", std::to_string(index)});
    };
    ASSERT_EQ(sign(pageOne, pageOneSigned, 0).exitCode, 0);
    const fs::path every = dir_ / "gone-every.pdf", everySigned = dir_ / "gone-every-s.pdf";
    ASSERT_EQ(placeOn(manual(), every, 1, 300, 40, "1-3").exitCode, 0);
    ASSERT_EQ(sign(every, everySigned, 0).exitCode, 0);
    const fs::path both = dir_ / "gone-both.pdf", bothSigned = dir_ / "gone-both-s.pdf",
                   bothHalf = dir_ / "gone-both-h.pdf";
    ASSERT_EQ(placeOn(pageOne, both, 3, 200, 450, "3").exitCode, 0);
    ASSERT_EQ(sign(both, bothHalf, 0).exitCode, 0);
    ASSERT_EQ(sign(bothHalf, bothSigned, 1).exitCode, 0);

    using Change = std::function<CommandResult(const fs::path& in, const fs::path& out)>;
    auto script = [](const char* what) -> Change {
        return [what](const fs::path& in, const fs::path& out) { return tamper(what, in, out); };
    };
    auto tool = [](std::vector<std::string> args) -> Change {
        return [args](const fs::path& in, const fs::path& out) {
            std::vector<std::string> full = {toolPath()};
            for (const auto& a : args)
                full.push_back(a == "IN" ? in.string() : a == "OUT" ? out.string() : a);
            return runCommand(full);
        };
    };
    const Change ownerDeletes =
        tool({"seal", "delete", "IN", "OUT", "--key", key().string(), "--pin", "123456"});
    struct Case {
        const char* what;
        fs::path sealedBase, signedBase;
        Change change;
        int unsignedStatus, signedStatus;
        std::vector<const char*> says;  // lines, or parts of them
    };
    const std::vector<Case> cases = {
        {"the annotation listed on an unprotected page as well", pageOne, pageOneSigned,
         script("repeat-seal"), 1, 1,
         {"#0 Official (page 1): intact",
          "\n#1 Official (page 2): changed: seal #1 repeats seal #0's annotation on page 2; "}},
        {"a later revision encrypts the file", sealed(), signedFile(), script("encrypt-later"), 1,
         1,
         {"seal on page 1: unreadable: its record cannot be read: a later revision encrypted the "
          "file\n"}},
        {"a page appended after a seal over every page", every, everySigned,
         tool({"pages", "IN", "OUT", "--insert-blank", "4"}), 2, 2,
         {"#0 Official (page 1): intact (warning: page 4: added after seal #0); "}},
        {"a page put first after a seal over every page", every, everySigned,
         tool({"pages", "IN", "OUT", "--insert-blank", "1"}), 2, 2,
         {"#0 Official (page 2): intact (warning: page 1: now page 2; ",
          "warning: page 1: added after seal #0)"}},
        {"the only seal deleted by its owner", sealed(), signedFile(), ownerDeletes, 2, 2,
         {"#0 Official (page 1): removed (warning: seal #0 removed after revision ",
          "; signature not checked (the seal is no longer in the document)\n",
          "no seal changed, but a seal was taken off the document"}},
        {"the earlier seal taken off, a later one on another page", both, bothSigned,
         script("unseal-only"), 2, 2,
         {"#0 Official (page 3): intact; ",
          "\n#1 Official (page 1): removed (warning: seal #1 removed after revision "}},
        {"the earlier seal taken off, its page forged, a later one on another page", both,
         bothSigned, script("unseal-drop"), 1, 1,
         {"#0 Official (page 3): intact; ",
          "\n#1 Official (page 1): changed: seal #1 removed after revision ",
          ", and page 1 it protected has changed; page 1: content"}},
    };
    for (const Case& c : cases) {
        for (const bool isSigned : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (isSigned ? ", signed" : ", sealed"));
            const fs::path out = dir_ / ("gone-" + std::to_string(&c - cases.data()) +
                                         (isSigned ? "-signed.pdf" : "-sealed.pdf"));
            auto made = c.change(isSigned ? c.signedBase : c.sealedBase, out);
            ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
            auto r = check(out);
            EXPECT_EQ(r.exitCode, isSigned ? c.signedStatus : c.unsignedStatus) << r.out << r.err;
            EXPECT_EQ(r.out.find("no seals"), std::string::npos) << r.out;
            for (const char* part : c.says) EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
            // The JSON says the same, status and all.
            auto json = runCommand(
                {toolPath(), "seal", "verify", out.string(), "--json", "--trust", trust().string()});
            EXPECT_EQ(json.exitCode, r.exitCode);
            EXPECT_EQ(json.out.rfind("{\"status\":" + std::to_string(r.exitCode) + ",", 0), 0u)
                << json.out;
            const bool removed = r.out.find(" removed after revision ") != std::string::npos;
            EXPECT_EQ(json.out.find("\"removedAfter\":") != std::string::npos, removed) << json.out;
            // A host's list never holds a seal the check does not.
            auto xml = runCommand(
                {toolPath(), "seal", "list", out.string(), "--xml", "--trust", trust().string()});
            ASSERT_EQ(xml.exitCode, 0) << xml.err;
            if (r.exitCode == 1 && std::string(c.what).find("later one") == std::string::npos) {
                EXPECT_EQ(xml.out.find("<SignatureResult>True"), std::string::npos) << xml.out;
            }
        }
    }
}

// Older revisions' pages are told apart from their tokens when they name no
// annotation list: a revision that lists the seal under an escaped name,
// after a string that reads like the object's end, still held it, so the
// seal is named as removed after that revision, not the one before.
TEST_F(SealForgeryTest, ASealListedUnderAnEscapedNameWasHeldThere) {
    const std::string base = readFile(sealed());
    int revisions = 0;
    for (size_t at = base.find("startxref"); at != std::string::npos;
         at = base.find("startxref", at + 1))
        ++revisions;
    ASSERT_GT(revisions, 0);
    const fs::path hidden = dir_ / "gone-hidden.pdf", plain = dir_ / "gone-plain.pdf";
    ASSERT_EQ(tamper("unseal-hidden", sealed(), hidden).exitCode, 0);
    ASSERT_EQ(tamper("unseal-only", sealed(), plain).exitCode, 0);
    // The update after the sealed file's last revision listed the seal.
    auto r = check(hidden);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("#0 Official (page 1): changed: seal #0 removed after revision " +
                         std::to_string(revisions) + ","),
              std::string::npos)
        << r.out;
    // Control: taken off in the first update, it was last held before it.
    r = check(plain);
    EXPECT_NE(r.out.find("seal #0 removed after revision " + std::to_string(revisions - 1) + ")"),
              std::string::npos)
        << r.out;
}

// A later seal laid over protected text is named on the genuine seal's
// verdict; unsigned, the document is not valid.
TEST_F(SealForgeryTest, ALaterSealOverProtectedTextIsNamed) {
    const fs::path over = dir_ / "over.pdf", json = dir_ / "over.json";
    ASSERT_EQ(placeOn(signedFile(), over, 1, 120, 410).exitCode, 0);
    auto r = check(over);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(genuineLine(r.out).find(
                  "intact (warning: page 1: covered by seal #1, unsigned); signature valid"),
              std::string::npos)
        << r.out;
    // The JSON lists the finding with its page and the later seal's object.
    auto asJson = runCommand(
        {toolPath(), "seal", "verify", over.string(), "--json", "--trust", trust().string()});
    writeFile(json, asJson.out);
    auto parsed =
        runCommand({"python3", "-c",
                    "import json, sys\n"
                    "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                    "i = d['seals'][0]['integrity']\n"
                    "f = i['findings'][0]\n"
                    "print(d['status'], f['weight'], f['page'], f['object'] > 0, f['text'])\n"
                    "print('page labels' in i['uncovered'])\n",
                    json.string()});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err << asJson.out;
    // What no check compares is named beside the verdict.
    EXPECT_EQ(parsed.out, "2 warning 1 True page 1: covered by seal #1, unsigned\nTrue\n");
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
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"},
         "\tDocument content\t",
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
        auto none =
            in({"seal", "place", two.string(), (dir_ / "not.pdf").string(), "--key", key().string(),
                "--pin", "123456", "--item", "7", "--page", "1", "--at", "100", "100"});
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
    // No one signs a removal: the owner's is named like anyone's.
    EXPECT_NE(remaining.out.find("#1 Contract (page 1): removed (warning: seal #1 removed after "
                                 "revision "),
              std::string::npos)
        << remaining.out;

    ASSERT_EQ(del(left, none, {}).exitCode, 0);
    // Every seal taken off: still the revisions' seals, each removed.
    auto gone = verify(none);
    EXPECT_EQ(gone.exitCode, 2) << gone.out;
    EXPECT_EQ(gone.out.find("no seals"), std::string::npos) << gone.out;
    EXPECT_NE(gone.out.find("#0 Official (page 1): removed"), std::string::npos) << gone.out;
    EXPECT_NE(gone.out.find("#1 Contract (page 1): removed"), std::string::npos) << gone.out;
    // No seals is no tampering: a status of its own, in the JSON too, for a
    // file no revision of which held a seal.
    auto empty = verify(samplePdf());
    EXPECT_EQ(empty.exitCode, 3);
    EXPECT_NE(empty.out.find("no seals"), std::string::npos) << empty.out;
    auto emptyJson = runCommand({toolPath(), "seal", "verify", samplePdf().string(), "--json"});
    EXPECT_EQ(emptyJson.exitCode, 3);
    EXPECT_EQ(emptyJson.out, "{\"status\":3,\"seals\":[]}\n");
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
