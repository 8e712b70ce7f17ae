/*
 * Tests for the folder helpers. The private temporary folder is made under XDG_RUNTIME_DIR, or
 * under TMPDIR when that variable is unset, relative or names nothing. A call that finds the name
 * taken by anything not privately the user's uses a different folder, named after it with a dash.
 * The config, data and cache folders follow their XDG variable when it is absolute, or else a
 * fixed path below HOME, and give "" when a file blocks the way. Each case sets its variables
 * through ScopedEnv inside its own TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/Folders.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one scope.
using quillon::test::ScopedEnv;

// Reads the path itself with lstat, so a link's own mode is read and not its target's. The mask
// 07777 keeps permission and special bits and drops the file-type bits. A missing path gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The folder's leaf is built from the effective user id, e.g. "quillon-1000" for uid 1000.
std::string leafName() {
    return "quillon-" + std::to_string(geteuid());
}

TEST(PrivateTempFolder, IsMadeUnderTheRuntimeFolderWithMode0700) {
    quillon::test::TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    // Under this mask a folder made with 0700 would come out 0400. Expecting exactly 0700 below
    // shows the mask does not decide the mode. The old mask is put back before any check.
    mode_t oldMask = umask(0277);  // a mask that would leave the folder unusable
    std::string folder = quillon::privateTempFolder();
    umask(oldMask);
    EXPECT_EQ(folder, (runtime / leafName()).string());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(quillon::isPrivateFolder(folder));
    // Taken again, not made anew.
    EXPECT_EQ(quillon::privateTempFolder(), folder);
}

TEST(PrivateTempFolder, FallsBackThroughTmpdir) {
    quillon::test::TempDir tmp;
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
    };
    // None of these gives a usable runtime folder, so each must fall through to TMPDIR.
    const Case cases[] = {
        {"unset", std::nullopt},
        {"relative", std::string("relative/run")},
        {"missing", (tmp / "does-not-exist").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        // The trailing slash must not show in the result: the expected path has a single separator
        // before quillon-<uid>.
        ScopedEnv tmpdir("TMPDIR", tmp.path().string() + "/");
        EXPECT_EQ(quillon::privateTempFolder(), (tmp / leafName()).string());
    }
}

TEST(PrivateTempFolder, RefusesAFolderThatIsNotPrivatelyOurs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& at, const fs::path& elsewhere)> prepare;
        bool needsRoot;
    };
    const Case cases[] = {
        {"open to everyone",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             chmod(at.c_str(), 0777);
         },
         false},
        {"readable by the group",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             chmod(at.c_str(), 0750);
         },
         false},
        {"a plain file",
         [](const fs::path& at, const fs::path&) {
             quillon::test::writeFile(at, "x");
             chmod(at.c_str(), 0700);
         },
         false},
        {"a link to a private folder",
         [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             chmod(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, at);
         },
         false},
        {"owned by another user",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             chmod(at.c_str(), 0700);
             ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root may give a folder to uid 65534, so that case is skipped for other users.
        if (c.needsRoot && geteuid() != 0) continue;  // cannot give a folder away
        quillon::test::TempDir runtime;
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
        fs::path refused = runtime / leafName();
        // The name the function would choose is taken before the first call.
        c.prepare(refused, runtime / "elsewhere");
        // For the link case lstat records the link itself, so the later check also covers the link
        // being left as it was.
        mode_t before = modeOf(refused.string());

        std::string folder = quillon::privateTempFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder, refused.string());
        // rfind at position 0 matches only at the start, so the chosen folder must begin with the
        // refused name and a dash.
        EXPECT_EQ(folder.rfind(refused.string() + "-", 0), 0u) << folder;
        EXPECT_TRUE(quillon::isPrivateFolder(folder));
        // The refused name is left alone, and later calls keep to one folder.
        EXPECT_EQ(modeOf(refused.string()), before);
        // A second call returns the same fallback folder.
        EXPECT_EQ(quillon::privateTempFolder(), folder);
    }
}

TEST(UserFolders, FollowXdgVariablesOrTheHomeFolder) {
    using Getter = std::string (*)();
    struct Case {
        const char* name;
        const char* variable;
        Getter get;
        const char* belowHome;
    };
    const Case cases[] = {
        {"config", "XDG_CONFIG_HOME", &quillon::configFolder, ".config"},
        {"data", "XDG_DATA_HOME", &quillon::dataFolder, ".local/share"},
        {"cache", "XDG_CACHE_HOME", &quillon::cacheFolder, ".cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quillon::test::TempDir home;
        ScopedEnv homeEnv("HOME", home.path().string());
        {
            // The absolute variable names folders that do not exist yet. The getter makes them,
            // nested levels included, and appends "quillon".
            ScopedEnv xdg(c.variable, (home / "xdg" / "deeper").string());
            std::string folder = c.get();
            EXPECT_EQ(folder, (home / "xdg" / "deeper" / "quillon").string());
            EXPECT_TRUE(fs::is_directory(folder));
        }
        // An unset value and a relative one both lead to the path below HOME, e.g.
        // HOME/.local/share/quillon for data.
        for (std::optional<std::string> value :
             {std::optional<std::string>(), std::optional<std::string>("not/absolute")}) {
            ScopedEnv xdg(c.variable, value);
            std::string folder = c.get();
            EXPECT_EQ(folder, (home / c.belowHome / "quillon").string());
            EXPECT_TRUE(fs::is_directory(folder));
        }
        // A file in the way is no folder.
        ScopedEnv xdg(c.variable, (home / "blocked").string());
        // A plain file sits where the variable points, so no "quillon" folder can be made inside
        // it.
        quillon::test::writeFile(home / "blocked", "x");
        EXPECT_EQ(c.get(), "");
    }
}

TEST(UserFolders, TheCacheIsPrivate) {
    // The engine parses what it keeps in the cache: a cache folder of ours
    // that others could write to is closed first, and one that is not a
    // folder of ours is not used.
    quillon::test::TempDir home;
    ScopedEnv xdg("XDG_CACHE_HOME", home.path().string());
    fs::create_directories(home / "quillon");
    // The folder is open to everyone before the call. It is still returned, and the
    // isPrivateFolder check after shows its mode was narrowed.
    fs::permissions(home / "quillon", fs::perms(0777));
    const std::string folder = quillon::cacheFolder();
    EXPECT_EQ(folder, (home / "quillon").string());
    EXPECT_TRUE(quillon::isPrivateFolder(folder));

    fs::remove(home / "quillon");
    fs::create_directories(home / "elsewhere");
    // The cache folder is a link to a real folder, yet it is refused and "" is returned.
    fs::create_directory_symlink(home / "elsewhere", home / "quillon");
    EXPECT_EQ(quillon::cacheFolder(), "");
}

}  // namespace
