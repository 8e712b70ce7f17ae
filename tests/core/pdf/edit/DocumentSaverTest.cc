// A save killed while it writes a copy or a rewrite: the target stays as it
// was, and of the temporary file beside it nothing stays for good.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "platform/AtomicFile.h"
#include "support/Oracles.h"
#include "support/SaveFolder.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Doc = test::XRefDoc;

// Saves doc with page 3 turned to target in a child process that the kernel
// kills once it has written `bytes` to its file, the way a crash ends a
// save midway. Answers the child's wait status.
int saveKilledAfter(const fs::path& doc, const fs::path& target, bool fullRewrite, rlim_t bytes) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        const rlimit small{bytes, RLIM_INFINITY};
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        Doc d(doc);
        d.xref->setFullRewrite(fullRewrite);
        d.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        saveDocument(d.xref.get(), doc.string(), target.string(), 1.4, nullptr);
        _exit(1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(DocumentSaverTest, ASaveKilledMidWriteLeavesNoTemporaryFileForGood) {
    const auto original = static_cast<rlim_t>(fs::file_size(test::samplePdf()));
    const struct {
        const char* name;
        bool unnamed;  // the temporary file has no name while it is written
        bool fullRewrite;
    } cases[] = {
        {"copy, unnamed temporary file", true, false},
        {"copy, named temporary file", false, false},
        {"full rewrite, unnamed temporary file", true, true},
        {"full rewrite, named temporary file", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicFile::allowUnnamedTemporaryFiles(c.unnamed);
        const test::SaveFolder folder(false, "old");
        const int status =
            saveKilledAfter(folder.doc(), folder.target(), c.fullRewrite, original / 2);
        AtomicFile::allowUnnamedTemporaryFiles(true);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(test::readFile(folder.target()), "old");
        // The named temporary file, part of the document, stays until the
        // next save to the same target.
        EXPECT_EQ(folder.files(), c.unnamed ? 2 : 3);

        Doc d(folder.doc());
        d.xref->setFullRewrite(c.fullRewrite);
        d.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        int err = -1;
        ASSERT_GT(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        EXPECT_EQ(err, saveErrorNone);
        EXPECT_EQ(folder.files(), 2);
        EXPECT_TRUE(test::qpdfChecksClean(folder.target()));
        EXPECT_NE(test::qpdfShowObject(folder.target(), 3).out.find("/Rotate 90"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace quillon
