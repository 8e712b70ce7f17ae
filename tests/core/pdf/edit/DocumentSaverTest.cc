// A save killed while it writes a copy or a rewrite: the target stays as it
// was, and of the temporary file beside it nothing stays for good. A save
// whose written file our own reader does not read back fails the same way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/CryptStream.h"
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

// A written file that does not read back (made so here by a check that
// refuses every file) is never kept: the target, or the document's own file
// for an update in place, is as it was, no temporary file stays, the error
// says why, and the document keeps its edit for a retry that works.
TEST(DocumentSaverTest, AWrittenFileThatDoesNotReadBackIsNotKept) {
    const struct {
        const char* name;
        bool inPlace;
        bool fullRewrite;
    } cases[] = {
        {"update in place", true, false},
        {"copy with an update", false, false},
        {"full rewrite", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::SaveFolder folder(c.inPlace, "old");
        const std::string before = test::readFile(folder.target());
        Doc d(folder.doc());
        d.xref->setFullRewrite(c.fullRewrite);
        d.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        setExtraReadBackCheck([](XRef*) { return false; });
        int err = -1;
        EXPECT_EQ(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        setExtraReadBackCheck(nullptr);
        EXPECT_EQ(err, saveErrorNotReadBack);
        EXPECT_EQ(test::readFile(folder.target()), before);
        EXPECT_EQ(folder.files(), c.inPlace ? 1 : 2);
        EXPECT_NE(d.xref->getModCount(), 0);

        ASSERT_GT(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        EXPECT_EQ(err, saveErrorNone);
        EXPECT_TRUE(test::qpdfChecksClean(folder.target()));
        EXPECT_NE(test::qpdfShowObject(folder.target(), 3).out.find("/Rotate 90"),
                  std::string::npos);
    }
}

// The read-back check looks at what our own reader makes of the written
// file: a document without a readable catalog is not written at all, and a
// written file is opened with the password of the document it came from.
TEST(DocumentSaverTest, WhatTheReadBackFinds) {
    const test::SaveFolder folder(false, "old");
    {
        // The catalog's page tree has no Count: the document would not open.
        Doc d(folder.doc());
        d.obj(2)->dictRemove("Count");
        int err = -1;
        EXPECT_EQ(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        EXPECT_EQ(err, saveErrorUnreadable);
        EXPECT_EQ(test::readFile(folder.target()), "old");
    }
    {
        // An encrypted copy reads back with its new password, never asked.
        Doc d(folder.doc());
        const GString user("user"), owner("owner");
        ASSERT_TRUE(d.xref->setPasswords(&owner, &user, 0xFFFFFFFC, true));
        static int pagesSeen;
        pagesSeen = -1;
        setExtraReadBackCheck([](XRef* written) {
            pagesSeen = written->getCatalog(nullptr)->dictGet("Pages")->dictGet("Count")->getInt();
            return true;
        });
        int err = -1;
        EXPECT_GT(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        setExtraReadBackCheck(nullptr);
        EXPECT_EQ(err, saveErrorNone);
        EXPECT_GT(pagesSeen, 0);
        EXPECT_TRUE(test::qpdfChecksClean(folder.target(), "user"));
    }
}

// The initialisation vectors of AES data must not be guessed: without
// random bytes an encrypted save writes nothing and says why, where it once
// made its vectors from a counter and the clock. Other saves need none.
TEST(DocumentSaverTest, AnEncryptedSaveWithoutRandomBytesWritesNothing) {
    const struct {
        const char* name;
        bool encrypt;
        bool inPlace;
        bool saved;
    } cases[] = {
        {"new encryption, a copy", true, false, false},
        {"new encryption, in place", true, true, false},
        {"no encryption", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::SaveFolder folder(c.inPlace, "old");
        const std::string before = test::readFile(folder.target());
        Doc d(folder.doc());
        const GString user("user");
        if (c.encrypt) {
            ASSERT_TRUE(d.xref->setPasswords(&user, &user, 0xFFFFFFFC, true));
        }
        d.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        CryptStream::setVectorSource([](void*, size_t) { return false; });
        int err = -1;
        const int64_t size = saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err);
        CryptStream::setVectorSource(nullptr);
        if (c.saved) {
            EXPECT_GT(size, 0);
            EXPECT_EQ(err, saveErrorNone);
            continue;
        }
        EXPECT_EQ(size, 0);
        EXPECT_EQ(err, saveErrorNoRandom);
        EXPECT_EQ(test::readFile(folder.target()), before);
        EXPECT_EQ(folder.files(), c.inPlace ? 1 : 2);
        // With its random bytes back the same document saves.
        EXPECT_GT(saveDocument(d.xref.get(), folder.doc(), folder.target(), 1.4, &err), 0);
        EXPECT_TRUE(test::qpdfChecksClean(folder.target(), "user"));
    }
}

}  // namespace
}  // namespace quillon
