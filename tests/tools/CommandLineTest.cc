// The parser of the tool's command lines against a table with every kind of
// option: what it splits a line into, what it refuses, and the usage line it
// writes from the same table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/quillon/CommandLine.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {
    {"--rotate", "R", "turns"},
    {"--flag", "", "a switch"},
    {"--at", "X Y", "a point"},
    {"--insert", "POS [W H]", "a position, a size if given"},
    {"--seal", "NAME", "one or more", Option::kRepeats},
    {"--set", "USER", "new passwords"},
    {"--owner", "OWNER", "only with --set", Option::kWithPrevious},
    {"--remove", "", "not with --set", Option::kOr},
    {"--screen", "", "the later of the two counts", Option::kLastWins},
    {"--paper", "", "the later of the two counts", Option::kOr},
};
constexpr CommandSyntax kSyntax{"try", "IN [OUT]", kOptions, "tries"};

constexpr Option kRequiredOptions[] = {
    {"--key", "DIR", "needed", Option::kRequired},
    {"--find", "TEXT", "one of three needed", Option::kRequired},
    {"--percent", "X Y", "or a point", Option::kOr},
    {"--here", "", "or here", Option::kOr},
    {"--mode", "M", "only with --here", Option::kWithPrevious},
};
constexpr CommandSyntax kRequiredSyntax{"need", "NAMES...", kRequiredOptions, ""};

// What a parsed line holds, in one text: the words, then each option of the
// table that was given with its arguments (every value of a repeating one).
std::string describe(const CommandLine& line, const CommandSyntax& syntax) {
    std::string text;
    for (const std::string& word : line.words()) text += "[" + word + "]";
    for (const Option& option : syntax.options) {
        if (!line.has(option.name)) continue;
        text += std::string(" ") + option.name;
        const std::vector<std::string> args =
            option.flags & Option::kRepeats ? line.values(option.name) : line.args(option.name);
        for (const std::string& arg : args) text += "=" + arg;
    }
    return text;
}

struct CommandLineCase {
    std::vector<std::string> args;
    const char* parsed;  // null: refused
};

void check(const CommandSyntax& syntax, const std::vector<CommandLineCase>& cases) {
    for (const CommandLineCase& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += " '" + a + "'";
        SCOPED_TRACE(args);
        CommandLine line;
        const bool ok = line.parse(syntax, c.args);
        EXPECT_EQ(ok, c.parsed != nullptr);
        if (ok && c.parsed) {
            EXPECT_EQ(describe(line, syntax), c.parsed);
        }
    }
}

TEST(CommandLineTest, SplitsWordsAndOptions) {
    check(kSyntax,
          {
              // Positional words in order, wherever the options are.
              {{"a", "--flag", "b"}, "[a][b] --flag"},
              {{"--rotate", "90", "a", "--at", "1", "2", "b"}, "[a][b] --rotate=90 --at=1=2"},
              // "-", negative numbers and the empty word are words.
              {{"-", "-5"}, "[-][-5]"},
              {{""}, "[]"},
              // An option's arguments are taken whatever they look like.
              {{"a", "--rotate", "-90"}, "[a] --rotate=-90"},
              {{"a", "--rotate", "--flag"}, "[a] --rotate=--flag"},
              // "--" ends the options.
              {{"a", "--", "--flag"}, "[a][--flag]"},
              {{"--", "-", "--"}, "[-][--]"},
              // Given twice, an option counts with its last arguments; a
              // repeating one keeps every value.
              {{"a", "--rotate", "90", "--rotate", "180"}, "[a] --rotate=180"},
              {{"a", "--seal", "x", "--flag", "--seal", "y"}, "[a] --flag --seal=x=y"},
              // Arguments that may be left out are taken up to the next
              // option or the end.
              {{"a", "--insert", "1"}, "[a] --insert=1"},
              {{"a", "--insert", "1", "2", "3", "b"}, "[a][b] --insert=1=2=3"},
              {{"a", "--insert", "1", "2"}, "[a] --insert=1=2"},
              {{"a", "--insert", "1", "--flag", "b"}, "[a][b] --flag --insert=1"},
              // Too few or too many words.
              {{}, nullptr},
              {{"a", "b", "c"}, nullptr},
              {{"--flag"}, nullptr},
              // An unknown option, spelled a little off or given a value.
              {{"a", "--bogus"}, nullptr},
              {{"a", "--Flag"}, nullptr},
              {{"a", "--rotate=90"}, nullptr},
              // A missing argument.
              {{"a", "--rotate"}, nullptr},
              {{"a", "--at", "1"}, nullptr},
              {{"a", "--insert"}, nullptr},
          });
}

TEST(CommandLineTest, GroupsExcludeRequireAndReplace) {
    check(kSyntax, {
                       {{"a", "--set", "u", "--owner", "o"}, "[a] --set=u --owner=o"},
                       {{"a", "--owner", "o", "--set", "u"}, "[a] --set=u --owner=o"},
                       {{"a", "--remove"}, "[a] --remove"},
                       {{"a", "--set", "u", "--remove"}, nullptr},
                       {{"a", "--remove", "--set", "u"}, nullptr},
                       {{"a", "--owner", "o"}, nullptr},
                       {{"a", "--remove", "--owner", "o"}, nullptr},
                       // The same alternative twice is no rival of itself.
                       {{"a", "--remove", "--remove"}, "[a] --remove"},
                       {{"a", "--screen", "--paper"}, "[a] --paper"},
                       {{"a", "--paper", "--screen"}, "[a] --screen"},
                       {{"a", "--paper", "--screen", "--paper"}, "[a] --paper"},
                   });
    check(kRequiredSyntax,
          {
              {{"n", "--key", "k", "--find", "t"}, "[n] --key=k --find=t"},
              {{"n", "m", "--key", "k", "--here", "--mode", "3"}, "[n][m] --key=k --here --mode=3"},
              {{"--key", "k", "--find", "t"}, nullptr},
              {{"n", "--find", "t"}, nullptr},
              {{"n", "--key", "k"}, nullptr},
              {{"n", "--key", "k", "--mode", "3"}, nullptr},
              {{"n", "--key", "k", "--find", "t", "--mode", "3"}, nullptr},
              {{"n", "--key", "k", "--find", "t", "--here"}, nullptr},
          });
}

TEST(CommandLineTest, UsageIsWrittenFromTheTable) {
    EXPECT_EQ(usageLine(kSyntax),
              "try IN [OUT] [--rotate R] [--flag] [--at X Y] [--insert POS [W H]] [--seal NAME...] "
              "[--set USER [--owner OWNER] | --remove] [--screen | --paper]  tries");
    EXPECT_EQ(usageLine(kRequiredSyntax),
              "need NAMES... --key DIR (--find TEXT | --percent X Y | --here [--mode M])");
    EXPECT_EQ(optionLines(kRequiredSyntax),
              "  --key DIR      needed\n"
              "  --find TEXT    one of three needed\n"
              "  --percent X Y  or a point\n"
              "  --here         or here\n"
              "  --mode M       only with --here\n");
}

}  // namespace
}  // namespace quillon::tool
