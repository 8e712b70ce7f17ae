// The tool's two programs behind its launcher: every command reaches the
// program that holds it, and the program of the commands that draw nothing
// loads no drawing libraries.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::runCommand;
using test::toolPath;

const char* const kPlainCommands[] = {
#include "PlainCommands.inc"
};

std::string sibling(const char* name) {
    return (std::filesystem::path(toolPath()).parent_path() / name).string();
}

// The command names `help` lists ("  quillon NAME ...").
std::set<std::string> helpNames(const std::string& program) {
    const auto r = runCommand({program, "help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, name;
        if (words >> first >> name && first == "quillon") names.insert(name);
    }
    return names;
}

TEST(ToolPrograms, EachCommandIsHeldWhereTheLauncherSendsIt) {
    const std::set<std::string> all = helpNames(toolPath());
    EXPECT_EQ(all, helpNames(sibling("quillon-full")));
    EXPECT_TRUE(all.contains("view") && all.contains("key") && all.contains("info")) << all.size();
    const std::set<std::string> plain = helpNames(sibling("quillon-plain"));
    EXPECT_EQ(plain, std::set<std::string>(std::begin(kPlainCommands), std::end(kPlainCommands)));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        // Without its arguments each command, wherever it runs, prints its
        // own usage.
        const auto r = runCommand({toolPath(), name});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("usage: quillon " + name), std::string::npos) << r.err;
    }
}

TEST(ToolPrograms, HelpAndUnknownCommandsAnswerAsBefore) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {{}, 2, "usage: quillon COMMAND"},
        {{"help"}, 0, "usage: quillon COMMAND"},
        {{"--help"}, 0, "usage: quillon COMMAND"},
        {{"help"}, 0, "\n  quillon-host [--offscreen | --show]"},
        {{"no-such-command", "x"}, 2, "quillon: unknown command 'no-such-command'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{toolPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = runCommand(argv);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
    }
}

TEST(ToolPrograms, OnlyTheDrawingProgramLoadsQt) {
    const auto needed = [](const std::string& program) {
        const auto r = runCommand({"readelf", "-d", program});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(needed(sibling("quillon-plain")).find("libQt"), std::string::npos);
    EXPECT_NE(needed(sibling("quillon-full")).find("libQt6Gui"), std::string::npos);
    // The launcher needs nothing but the C library (and, in a sanitizer
    // build, the sanitizers' run-time).
    const std::string launcher = needed(toolPath());
    for (const char* heavy : {"libQt", "libpoppler", "libstdc++"})
        EXPECT_EQ(launcher.find(heavy), std::string::npos) << heavy;
}

}  // namespace
}  // namespace quillon
