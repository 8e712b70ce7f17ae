// Two commands saving over one file at once (`set-info` through the
// cross-reference reader, `watermark` through the document): whatever the
// order they ran in, every command that reported success left its edit in
// the file, and one that did not says the file changed under it. Checked
// with qpdf, pdfinfo and pdftotext.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::runCommand;
using test::toolPath;

constexpr const char* kChanged = "changed since it was opened";

TEST(SaveOverOwnFileToolTest, TwoCommandsAtOnceNeverLoseAnEditSilently) {
    constexpr int kRounds = 6;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::TempDir dir;
        const fs::path file = dir / "doc.pdf";
        fs::copy_file(test::samplePdf(), file);
        const std::string path = file.string();
        test::CommandResult title, mark;
        std::thread first([&] {
            title = runCommand({toolPath(), "set-info", path, path, "Title", "Retitled"});
        });
        std::thread second([&] {
            mark = runCommand({toolPath(), "watermark", path, path, "Overmark"});
        });
        first.join();
        second.join();
        // At least one of them wrote; a refusal says why.
        ASSERT_TRUE(title.exitCode == 0 || mark.exitCode == 0) << title.err << mark.err;
        for (const test::CommandResult* r : {&title, &mark}) {
            if (r->exitCode == 0) continue;
            ++refused;
            EXPECT_EQ(r->exitCode, 1);
            EXPECT_NE(r->err.find(kChanged), std::string::npos) << r->err;
        }
        EXPECT_TRUE(test::qpdfChecksClean(file));
        EXPECT_EQ(test::pdfinfoField(file, "Title") == "Retitled", title.exitCode == 0);
        EXPECT_EQ(test::pdftotext(file).out.find("Overmark") != std::string::npos,
                  mark.exitCode == 0);
    }
    RecordProperty("refused", refused);
}

TEST(SaveOverOwnFileToolTest, ASaveOverAFileChangedSinceItWasOpenedIsRefused) {
    // `save` asks for the password of an encrypted file on standard input
    // once it has opened it; the file is appended to before the answer.
    test::TempDir dir;
    const fs::path plain = dir / "plain.pdf";
    fs::copy_file(test::samplePdf(), plain);
    const fs::path file = dir / "locked.pdf";
    ASSERT_EQ(test::qpdfEncrypt(plain, file, {"user", "owner", "128", "--use-aes=y"}).exitCode, 0);
    const std::string encrypted = test::readFile(file);
    const std::string script =
        "mkfifo \"$1/in\" && { \"$3\" save \"$2\" \"$2\" <\"$1/in\" 2>\"$1/err\" & "
        "pid=$!; exec 3>\"$1/in\"; "
        "while ! [ -s \"$1/err\" ]; do sleep 0.05; done; "
        "printf '%% a note\\n' >>\"$2\"; echo user >&3; exec 3>&-; "
        "wait $pid; code=$?; cat \"$1/err\" >&2; exit $code; }";
    const test::CommandResult r =
        runCommand({"sh", "-c", script, "sh", dir.path().string(), file.string(), toolPath()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(kChanged), std::string::npos) << r.err;
    // Only the note was added.
    EXPECT_EQ(test::readFile(file), encrypted + "% a note\n");
    EXPECT_TRUE(test::qpdfChecksClean(file, "user"));
}

}  // namespace
}  // namespace quillon
