// A document session without a window: what it tells its observers as it
// opens, edits, saves and closes; a seal placed by page and point and its
// verdict, with nothing but the session between the caller and the seal
// object; an observer that leaves while it is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"
#include "session/DocumentSession.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPin = "246810";

// Every notice as a line ("opened doc.pdf", "status 180 shown", ...).
class Recorder final : public SessionObserver {
  public:
    std::vector<std::string> heard;
    // Leaves the session on the first notice of this kind.
    std::string leaveOn;
    DocumentSession* session = nullptr;

    void documentOpened(const std::u16string& title) override {
        note("opened " + fs::path(WideToUtf8(title)).filename().string());
        if (leaveOn == "opened") session->removeObserver(this);
    }
    void documentClosed() override { note("closed"); }
    void documentChanged(bool modified) override { note(modified ? "changed" : "unchanged"); }
    void sealAdded(int index) override { note("seal added " + std::to_string(index)); }
    void statusReported(int textId, bool show, bool) override {
        note("status " + std::to_string(textId) + (show ? " shown" : ""));
    }
    void engineErrorReported(int code) override { note("engine error " + std::to_string(code)); }

    bool has(const std::string& line) const {
        for (const std::string& h : heard)
            if (h == line) return true;
        return false;
    }

  private:
    void note(std::string line) { heard.push_back(std::move(line)); }
};

std::string twoPagePdf() {
    const std::string content = "BT /F1 18 Tf 72 700 Td (Contract) Tj ET";
    return test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                          "/Resources << /Font << /F1 6 0 R >> >> >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                          "/Resources << /Font << /F1 6 0 R >> >> >>",
                          test::streamObject("", content),
                          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

class DocumentSessionTest : public ::testing::Test {
  protected:
    DocumentSessionTest()
        : config_("XDG_CONFIG_HOME", (dir_ / "config").string()),
          data_("XDG_DATA_HOME", (dir_ / "data").string()),
          runtime_("XDG_RUNTIME_DIR", (dir_ / "run").string()) {
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        ResAddRef();
        test::writeFile(pdf_, twoPagePdf());
        session_ = makeSession();
        recorder_.session = session_.get();
        session_->addObserver(&recorder_);
    }
    ~DocumentSessionTest() override {
        session_.reset();
        ResRelease();
    }
    static std::unique_ptr<DocumentSession> makeSession() {
        SessionParts parts;
        parts.engine = startEngine();
        return std::make_unique<DocumentSession>(std::move(parts));
    }
    std::u16string path(const fs::path& p) const { return Utf8ToWide(p.string()); }

    test::TempDir dir_;
    test::ScopedEnv config_, data_, runtime_;
    fs::path pdf_ = dir_ / "doc.pdf";
    Recorder recorder_;
    std::unique_ptr<DocumentSession> session_;
};

TEST_F(DocumentSessionTest, ObserversHearEveryStepOfOpeningEditingSavingAndClosing) {
    // A missing file is refused and said so; the session stays empty.
    EXPECT_FALSE(session_->openFile(path(dir_ / "missing.pdf"), u""));
    EXPECT_TRUE(recorder_.has("status " + std::to_string(DocumentSession::kTextNoFile) + " shown"));
    EXPECT_FALSE(session_->isOpen());

    ASSERT_TRUE(session_->openFile(path(pdf_), u""));
    EXPECT_TRUE(recorder_.has("opened doc.pdf"));
    EXPECT_EQ(session_->fileName(), path(pdf_));
    EXPECT_FALSE(session_->hasUnsavedEdits());

    // No save without the host's right, and nothing written.
    const fs::path out = dir_ / "out" / "saved.pdf";
    session_->host().SaveRight = false;
    EXPECT_FALSE(session_->saveFile(path(out), u""));
    EXPECT_TRUE(
        recorder_.has("status " + std::to_string(DocumentSession::kTextSaveRight) + " shown"));
    EXPECT_FALSE(fs::exists(out));
    session_->host().SaveRight = true;

    // An edit is heard as a change; the save writes a file others read and
    // is heard as the end of the change.
    recorder_.heard.clear();
    EXPECT_EQ(session_->addWatermark(1, 2, "DRAFT", 50, 40, 45, false, -1, -1), 1);
    EXPECT_TRUE(recorder_.has("changed"));
    EXPECT_TRUE(session_->hasUnsavedEdits());
    ASSERT_TRUE(session_->saveFile(path(out), u""));
    EXPECT_TRUE(recorder_.has("unchanged"));
    EXPECT_TRUE(recorder_.has("status " + std::to_string(DocumentSession::kTextSaved)));
    EXPECT_FALSE(session_->hasUnsavedEdits());
    EXPECT_EQ(session_->fileName(), path(out));
    const test::CommandResult info = test::runCommand({"pdfinfo", out.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;

    EXPECT_TRUE(session_->close());
    EXPECT_TRUE(recorder_.has("closed"));
    EXPECT_FALSE(session_->isOpen());
    EXPECT_EQ(session_->document(), nullptr);
}

TEST_F(DocumentSessionTest, ASealPlacedAtAPageAndPointIsVerifiedByTheOneCheck) {
    test::makeTestKey(dir_ / "key", kPin, {"Official"});
    TSignature& seals = session_->seals();
    seals.SetSignatureFileName(Utf8ToWide((dir_ / "key").string()));
    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals.ListKeySeals(list, 0), 0);
    // Nothing to place on without a document.
    EXPECT_EQ(session_->placeSeal(1, 300, 400), 33);

    ASSERT_TRUE(session_->openFile(path(pdf_), u""));
    ASSERT_EQ(seals.PrepareSeal(session_->document(), 0, 0, "", 0, Utf8ToWide(kPin)), 0);
    ASSERT_EQ(session_->placeSeal(1, 300, 400), 0);
    EXPECT_TRUE(recorder_.has("seal added 0"));
    EXPECT_EQ(session_->sealCount(), 1);

    // The session's verdict is the check's own.
    const std::vector<SealVerdict> verdicts = session_->verifySeals({});
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].page, 1);

    // Saved and opened by another session, the seal is there and intact.
    const fs::path out = dir_ / "sealed.pdf";
    ASSERT_TRUE(session_->saveFile(path(out), u""));
    auto reader = makeSession();
    ASSERT_TRUE(reader->openFile(path(out), u""));
    const std::vector<SealVerdict> again = reader->verifySeals({});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].integrity.state, SealIntegrity::kIntact)
        << test::joined(again[0].integrity.reasons);
    EXPECT_EQ(again[0].record.KeyName, verdicts[0].record.KeyName);
    EXPECT_EQ(test::runCommand({"qpdf", "--check", out.string()}).exitCode, 0);
}

TEST_F(DocumentSessionTest, AnObserverMayLeaveWhileItIsTold) {
    Recorder second;
    second.session = session_.get();
    session_->addObserver(&second);
    recorder_.leaveOn = "opened";
    ASSERT_TRUE(session_->openFile(path(pdf_), u""));
    EXPECT_TRUE(recorder_.has("opened doc.pdf"));
    EXPECT_TRUE(second.has("opened doc.pdf"));
    session_->close();
    EXPECT_FALSE(recorder_.has("closed"));
    EXPECT_TRUE(second.has("closed"));
}

}  // namespace
}  // namespace quillon
