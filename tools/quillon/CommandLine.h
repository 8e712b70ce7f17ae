#pragma once
// The command line of one of the tool's commands: a small table of its
// options, the words it takes, and the one parser every command uses. The
// usage lines of `quillon help` and of a usage error are written from the
// same table, so what they show is what is parsed.
//
// A word that starts with "--" is an option; "--" alone ends the options, so
// a file whose name starts with "--" can still be named. Any other word
// ("-" for standard input and negative numbers too) is a positional word.
// An option's arguments are the words after it, whatever they look like.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::tool {

// One option of a command.
struct Option {
    // Must be given; on the first option of a group, one of the group must.
    static constexpr unsigned kRequired = 1;
    // An alternative to the option before it: of a group of alternatives at
    // most one is given.
    static constexpr unsigned kOr = 2;
    // Taken only with the alternative before it, and shown in brackets after
    // it: "--set-password USER [--owner OWNER]".
    static constexpr unsigned kWithPrevious = 4;
    // Given once or more, each value counting (shown as "--seal NAME...");
    // any other option given again counts with its last arguments.
    static constexpr unsigned kRepeats = 8;
    // On the first option of a group: an alternative given later replaces an
    // earlier one instead of being refused.
    static constexpr unsigned kLastWins = 16;

    const char* name;  // with its dashes: "--rotate"
    // Its arguments as the usage shows them, one word each: "R", "X Y",
    // "POS [WIDTH HEIGHT]" (bracketed words may be left out); "" for none.
    const char* args;
    const char* help;
    unsigned flags = 0;
};

// One command, or one form of a command with subcommands ("seal place").
struct CommandSyntax {
    const char* name;
    // Its positional words as the usage shows them: "FILE [PAGE]"; bracketed
    // words may be left out, one ending in "..." may repeat.
    const char* words;
    std::span<const Option> options;
    const char* summary;  // what it does, after the usage; may be empty
};

// "render FILE PAGE|FIRST-LAST ZOOM OUT.png [--rotate R] ...", followed by
// two blanks and the summary when there is one.
std::string usageLine(const CommandSyntax& syntax);
// One line per option, "  --rotate R    turns the pages by R degrees\n".
std::string optionLines(const CommandSyntax& syntax);

// The words and options of one command line, split by its command's table.
class CommandLine {
  public:
    // False for an unknown option, an option without all its arguments, two
    // alternatives of one group, a required option missing, an option
    // without the one it goes with, and too few or too many positional
    // words. The command answers that with its usage.
    bool parse(const CommandSyntax& syntax, const std::vector<std::string>& args);
    // After a parse that failed, what was wrong ("--at X Y is missing"), for
    // a command that says so before its usage; empty otherwise.
    const std::string& why() const { return why_; }

    // The positional words, in order.
    const std::vector<std::string>& words() const { return words_; }
    bool has(std::string_view option) const;
    // The arguments of the option as last given; empty when it was not.
    const std::vector<std::string>& args(std::string_view option) const;
    // The first of them, or fallback when the option was not given.
    std::string value(std::string_view option, const std::string& fallback = {}) const;
    // The first argument of each time the option was given, in order.
    std::vector<std::string> values(std::string_view option) const;

  private:
    struct Given {
        const Option* option;
        std::vector<std::string> args;
    };
    const Given* last(std::string_view option) const;

    std::vector<std::string> words_;
    std::vector<Given> given_;  // in the order given
    std::string why_;
};

}  // namespace quillon::tool
