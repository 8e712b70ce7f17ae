// The sample host run as a person runs it, on small scripts against the
// fake control (tests/platform/com/module/): what the scripts print and the
// event lines the host writes, its messages and its exit statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Both paths come from build definitions: the host executable and the fake control module that
// every test here registers.
const std::string kHost = QUILLON_HOST_PATH;
const std::string kFakeModule = QUILLON_FAKE_MODULE;

// Every line is kept, repeats and empty ones included. getline drops the final newline, so output
// ending in "\n" gives no empty last element.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// SetUp registers the fake module before each test. Scripts are written to the fixture's own
// temporary folder, with XDG_CONFIG_HOME pointed at it for the test's host runs.
class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registration must both succeed and print exactly one confirmation line naming the
        // module.
        const auto r = host({"--register", "--module", kFakeModule});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "registered " + kFakeModule + "\n");
    }
    // The host path is put in front as argv[0]; the caller's args follow unchanged.
    test::CommandResult host(std::vector<std::string> args) {
        args.insert(args.begin(), kHost);
        return test::runCommand(args);
    }
    // Runs the script from a file of the test's folder, offscreen.
    test::CommandResult runScript(const std::string& script, std::vector<std::string> args = {}) {
        // Each call overwrites the same script.js, so a fixture's earlier script is gone after the
        // next run.
        test::writeFile(dir_ / "script.js", script);
        // --offscreen and the script path go first, and whatever follows reaches the script as its
        // args. With {"x", "--y"}, args.length is 2, so "--y" is not taken as a host option.
        args.insert(args.begin(), {"--offscreen", (dir_ / "script.js").string()});
        return host(args);
    }

    test::TempDir dir_;
    test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().string()};
};

// Each run starts a fresh fake control, so Count reads 41 and becomes 42. A member that does not
// exist on the value side, like control.Nothing, prints undefined instead of throwing.
TEST_F(HostTest, MembersAreReachedByNameAndTheirValuesTravelBothWays) {
    const auto r = runScript(R"(
print(control.Text, control.text);
control.Text = "wörld ✓";
print(control.Text);
control.Count = control.Count + 1;
print(control.Count, typeof control.Count);
print(control.Ratio, control.Single, control.Small, control.Ready, control.Nothing);
print(control.Join("a", "b", "c"));
print(control.KindOf(7), control.KindOf(-2147483648), control.KindOf(2147483648),
      control.KindOf(1.5), control.KindOf(-0), control.KindOf(true), control.KindOf("7"),
      control.KindOf(undefined), control.KindOf(null));
print(control.WidgetShown);
print(args.length, args.join("|"));
)",
                             {"x", "--y"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Traced through KindOf: 7 and -2147483648 give 3, while 2147483648, 1.5 and -0 give 5. true
    // gives 11, "7" gives 8, and both undefined and null give 0.
    const std::vector<std::string> expected = {
        "hello hello",
        "wörld ✓",
        "42 number",
        "2.5 0.25 -7 true undefined",
        "a|b|c",
        // VT_I4 for whole numbers within 32 bits, VT_R8 for the others (and
        // -0), VT_BOOL, VT_BSTR, VT_EMPTY.
        "3 3 5 5 5 11 8 0 0",
        "true",
        "2 x|--y",
        // The control's last release, after the script.
        "event OnDestroy",
    };
    EXPECT_EQ(linesOf(r.out), expected) << r.err;
}

// Every event is first written as an "event ..." line and then passed to the script's function, if
// one is set, with this bound to the control. After OnStatus is set to null, the later status is
// still logged but no handler prints. Later(20) arrives while wait(500) runs.
TEST_F(HostTest, EventsAreLoggedThenHandedToTheScriptsFunctions) {
    const auto r = runScript(R"(
control.OnStatus = function (text) { print("status:", text, this.Count); };
control.OnModSignature = (index, valid) => print("seal", index, valid, typeof valid);
control.Fire();
print("fired");
control.OnStatus = null;
control.Later(20);
print("waiting");
wait(500);
print("waited", control.OnStatus);
)");
    // The handler's valid argument arrives as a number (1), not a boolean, as "seal 2 1 number"
    // shows.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        "event OnStatus ready",
        "status: ready 41",
        "event OnOpen",
        "event OnPageNoChange 3",
        "event OnModSignature 2 1",
        "seal 2 1 number",
        "event OnMenuClick -1 Full size",
        "fired",
        "waiting",
        "event OnStatus later",
        "waited null",
        "event OnDestroy",
    };
    EXPECT_EQ(linesOf(r.out), expected) << r.err;
}

// Each attempt is caught, so the run exits 0. Failures from the control carry their HRESULT and
// its meaning; values the host cannot pass, or an event set to a non-function, are refused as
// TypeError without calling the control.
TEST_F(HostTest, FailingMembersThrowErrorsNamingTheMemberAndItsResult) {
    const auto r = runScript(R"(
const tries = [
    () => control.NoSuch,
    () => { control.Count = "many"; },
    () => { control.Ratio = 1; },
    () => control.Join(1, "b", "c"),
    () => control.Fail(),
    () => control.KindOf({}),
    () => { control.OnOpen = 5; },
];
for (const attempt of tries) {
    try {
        attempt();
        print("no error");
    } catch (e) {
        print(e.name + ": " + e.message);
    }
}
)");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        "Error: control.NoSuch: HRESULT 0x80020006 (the control has no member of that name)",
        "Error: control.Count: HRESULT 0x80020005 (an argument has the wrong type)",
        "Error: control.Ratio: HRESULT 0x80020003 (the member cannot be used that way)",
        "Error: control.Join: HRESULT 0x80020005 (an argument has the wrong type)",
        "Error: control.Fail: HRESULT 0x80020009 (the fake failed on purpose)",
        "TypeError: control.KindOf: argument 1 cannot be passed to the control",
        "TypeError: control.OnOpen: an event takes a function (or null)",
        "event OnDestroy",
    };
    EXPECT_EQ(linesOf(r.out), expected) << r.err;
}

// An uncaught error gives exit status 1, and stderr holds the script's path, the line and the
// message. stdout still holds what was printed before it.
TEST_F(HostTest, AnUncaughtErrorEndsTheRunWithItsFileAndLine) {
    struct Case {
        const char* script;
        std::string said;
        const char* printed;
    };
    const Case cases[] = {
        {"print(1);\n\ncontrol.Fail();\nprint(2);\n",
         ":3: Error: control.Fail: HRESULT 0x80020009 (the fake failed on purpose)", "1"},
        {"print(1);\nprint(;\n", ":2: SyntaxError", nullptr},
        {"print(1);\nthrow 'plain';\n", ":2: uncaught plain", "1"},
        // Thrown at the call during which the event arrived, from where the
        // function threw.
        {"control.OnOpen = function () {\n    throw new Error('in the function');\n};\n"
         "control.Fire();\nprint('not reached');\n",
         ":2: Error: in the function", "event OnMenuClick -1 Full size"},
        // After the script, at the control's last release.
        {"control.OnDestroy = function () {\n    throw new Error('at the end');\n};\nprint(1);\n",
         ":2: Error: at the end", "1"},
        {"print(1);\ncontrol.OnDestroy = () => print(control.Text);\n",
         ":2: Error: control.Text: the control is gone", "1"},
    };
    // Messages start with the full script path, so file + c.said anchors the expected line number
    // to this file.
    const std::string file = (dir_ / "script.js").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = runScript(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(file + c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
        // The syntax error case runs nothing, so its printed text is null and the stdout check is
        // skipped.
        if (c.printed) {
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        }
    }
}

// Registering a copy and then deleting it makes creation fail with status 3 before the script
// runs, so stdout stays empty. The message names the missing file and its HRESULT.
TEST_F(HostTest, AControlThatCannotBeCreatedIsNamedWithTheReason) {
    // The registered module gone from where it was registered.
    const fs::path copy = dir_ / "copy.so";
    fs::copy_file(kFakeModule, copy);
    ASSERT_EQ(host({"--register", "--module", copy.string()}).exitCode, 0);
    fs::remove(copy);
    auto r = runScript("print('ran');\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(
        r.err.find("cannot create the control Quillon.PDFReader: cannot load " + copy.string()),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(0x800401F8)"), std::string::npos) << r.err;

    // Nothing registered any more.
    r = host({"--unregister", "--module", kFakeModule});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "unregistered " + kFakeModule + "\n");
    r = runScript("print('ran');\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no class is registered under Quillon.PDFReader"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(0x80040154)"), std::string::npos) << r.err;
}

// Every refused option gives status 2 with nothing on stdout. --controls accepts only whole
// numbers from 1 to 8, so "0", "2x" and a missing value give the same message.
TEST_F(HostTest, BadOptionsAreRefusedAndHelpTellsTheWay) {
    const std::string script = (dir_ / "script.js").string();
    test::writeFile(script, "print('ran');\n");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{}, "no script given"},
        {{"--bogus", script}, "unknown option --bogus"},
        {{"--module", kFakeModule, script}, "--module goes with --register or --unregister"},
        {{"--register", script}, "--register and --unregister take only --module"},
        {{"--register", "--unregister"}, "are given once"},
        {{"--offscreen", "--page"}, "take a value"},
        {{"--offscreen", "--show", script}, "not both"},
        {{"--controls", "0", script}, "from 1 to 8"},
        {{"--controls", "2x", script}, "from 1 to 8"},
        {{"--controls"}, "from 1 to 8"},
        {{"--offscreen", (dir_ / "missing.js").string()}, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const auto r = host(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // --help exits 0 and its text names the events, wait(MS) and a module path.
    const auto help = host({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* said : {"usage: quillon-host", "OnStatus", "OnWebSaveAfter", "wait(MS)",
                             "/control/libquillon.so"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said;
}

}  // namespace
}  // namespace quillon
