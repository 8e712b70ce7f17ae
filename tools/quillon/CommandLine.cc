/*
 * Checks a subcommand's arguments against its CommandSyntax and renders the usage and option help
 * from the same description. parse walks the arguments once, sorting them into positional words
 * and Given records. An option's argument count comes from its placeholder text through
 * countWords. Options form groups: kOr starts another alternative of the group before it,
 * kWithPrevious adds a companion to the alternative before it, and flags on a group's first option
 * make it required or let a later alternative replace an earlier one. After the walk, parse checks
 * required groups, companions and the positional word count. The accessors then read the Given
 * records, with the last occurrence of an option counting.
 */
#include "tools/quillon/CommandLine.h"

#include <algorithm>
#include <cstdint>

namespace quillon::tool {

namespace {

// Marks a count with no upper bound, which a word containing "..." sets.
constexpr size_t kUnbounded = SIZE_MAX;

// How many words a text of placeholders stands for: at least its words
// outside brackets, at most all of them (without bound after "...").
struct WordCount {
    size_t least = 0;
    size_t most = 0;
};

// For example, "FILE [PAGE]" gives least 1, most 2, and "IN OUT PICTURE" gives 3 and 3. Brackets
// are seen only at a word's front and back, so both words of "[A B]" are optional.
WordCount countWords(std::string_view text) {
    WordCount n;
    bool optional = false;
    size_t at = 0;
    while (at < text.size()) {
        // When no further space is found, min turns npos into the text's end. Runs of spaces yield
        // empty words, which are skipped.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (word.front() == '[') optional = true;
        if (!optional) ++n.least;
        if (n.most != kUnbounded) ++n.most;
        if (word.find("...") != std::string_view::npos) n.most = kUnbounded;
        if (word.back() == ']') optional = false;
    }
    return n;
}

// Only words starting with two dashes are options, so "-" and a negative number such as "-1" stay
// ordinary words. "--" itself is an option word and is handled in parse.
bool isOptionWord(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' && word[1] == '-';
}

// The first option of the group that the option at k belongs to.
size_t groupOf(std::span<const Option> options, size_t k) {
    while (k > 0 && (options[k].flags & (Option::kOr | Option::kWithPrevious))) --k;
    // For example, with options [--page, --scroll(kOr)], both indices give group 0, the index of
    // --page.
    return k;
}

// The alternative of its group that the option at k belongs to.
size_t alternativeOf(std::span<const Option> options, size_t k) {
    while (k > 0 && (options[k].flags & Option::kWithPrevious)) --k;
    // Walks back only over kWithPrevious, so a kOr option starts its own alternative and its
    // companions belong to it.
    return k;
}

// For example, {"--at", "X Y"} gives "--at X Y", and a kRepeats option gets "..." appended.
std::string optionText(const Option& option) {
    std::string text = option.name;
    if (*option.args) text += std::string(" ") + option.args;
    if (option.flags & Option::kRepeats) text += "...";
    return text;
}

}  // namespace

// Options are shown group by group. For example, view's --page and --scroll become "[--page N |
// --scroll X Y]". A required group of several alternatives is put in parentheses, and a required
// single option is shown bare. Companions follow in their own brackets.
std::string usageLine(const CommandSyntax& syntax) {
    std::string line = syntax.name;
    if (*syntax.words) line += std::string(" ") + syntax.words;
    const std::span<const Option> options = syntax.options;
    for (size_t first = 0, end = 0; first < options.size(); first = end) {
        std::string group;
        int alternatives = 0;
        for (end = first; end < options.size() && (end == first || groupOf(options, end) == first);
             ++end) {
            if (options[end].flags & Option::kWithPrevious) {
                group += " [" + optionText(options[end]) + "]";
                continue;
            }
            if (alternatives++ > 0) group += " | ";
            group += optionText(options[end]);
        }
        // Whether a group is required is read from its first option only.
        const bool required = options[first].flags & Option::kRequired;
        if (alternatives > 1)
            group = (required ? "(" : "[") + group + (required ? ")" : "]");
        else if (!required)
            group = "[" + group + "]";
        line += " " + group;
    }
    if (*syntax.summary) line += std::string("  ") + syntax.summary;
    return line;
}

std::string optionLines(const CommandSyntax& syntax) {
    size_t width = 0;
    for (const Option& option : syntax.options) width = std::max(width, optionText(option).size());
    std::string lines;
    for (const Option& option : syntax.options) {
        std::string text = optionText(option);
        text.resize(width, ' ');
        lines += "  " + text + "  " + option.help + "\n";
    }
    return lines;
}

// All earlier results are cleared first, so one CommandLine can parse again. When parsing is
// refused, why_ holds the reason.
bool CommandLine::parse(const CommandSyntax& syntax, const std::vector<std::string>& args) {
    words_.clear();
    given_.clear();
    why_.clear();
    const std::span<const Option> options = syntax.options;
    const auto refuse = [this](std::string why) {
        why_ = std::move(why);
        return false;
    };
    const auto named = [](const Option& o) {
        return std::string(o.name) + (*o.args ? std::string(" ") + o.args : std::string());
    };
    const auto indexOf = [&](const Option* option) {
        return static_cast<size_t>(option - options.data());
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // After "--", every word is positional, even one starting with two dashes.
        if (optionsEnded || !isOptionWord(args[i])) {
            words_.push_back(args[i]);
            continue;
        }
        if (args[i] == "--") {
            optionsEnded = true;
            continue;
        }
        const auto found = std::find_if(options.begin(), options.end(),
                                        [&](const Option& o) { return args[i] == o.name; });
        // Option names must match exactly; there are no abbreviations or "--name=value" forms.
        if (found == options.end()) return refuse(args[i] + " is not one of its options");
        Given given{&*found, {}};
        const WordCount count = countWords(found->args);
        // Required arguments are taken even when they look like options, so "--at --x 5" gives
        // --at the words "--x" and "5".
        while (given.args.size() < count.least) {
            if (i + 1 >= args.size()) return refuse(named(*found) + " is missing its arguments");
            given.args.push_back(args[++i]);
        }
        // Words that may be left out are taken while they are there and are
        // not the next option.
        while (given.args.size() < count.most && i + 1 < args.size() && !isOptionWord(args[i + 1]))
            given.args.push_back(args[++i]);

        // An option given again is kept again: the last one given counts.
        // Another alternative of its group is refused, or replaced.
        const size_t k = indexOf(given.option);
        const size_t group = groupOf(options, k);
        // A rival is another alternative of the same group. Unless the group's first option has
        // kLastWins, it is refused; otherwise the earlier rival is erased. A repeated option or a
        // companion of the same alternative is not a rival and stays in given_.
        for (auto it = given_.begin(); it != given_.end();) {
            const size_t other = indexOf(it->option);
            const bool rival = groupOf(options, other) == group &&
                               alternativeOf(options, other) != alternativeOf(options, k);
            if (rival && !(options[group].flags & Option::kLastWins))
                return refuse(std::string(it->option->name) + " and " + found->name +
                              " cannot be given together");
            it = rival ? given_.erase(it) : it + 1;
        }
        given_.push_back(std::move(given));
    }

    const auto isGiven = [&](auto match) {
        return std::any_of(given_.begin(), given_.end(),
                           [&](const Given& g) { return match(indexOf(g.option)); });
    };
    // For example, stamp without --page stops with "--page N is missing". The alternatives of a
    // required group are all named, joined by "or".
    for (size_t k = 0; k < options.size(); ++k) {
        if ((options[k].flags & Option::kRequired) && groupOf(options, k) == k &&
            !isGiven([&](size_t other) { return groupOf(options, other) == k; })) {
            std::string which = named(options[k]);
            for (size_t other = k + 1; other < options.size(); ++other)
                if (groupOf(options, other) == k && alternativeOf(options, other) == other)
                    which += " or " + named(options[other]);
            return refuse(which + " is missing");
        }
        // A companion that was given needs the option it goes with, checked against the
        // alternative it follows.
        if ((options[k].flags & Option::kWithPrevious) &&
            isGiven([&](size_t other) { return other == k; }) &&
            !isGiven([&](size_t other) { return other == alternativeOf(options, k); }))
            return refuse(std::string(options[k].name) + " goes with " +
                          options[alternativeOf(options, k)].name);
    }
    const WordCount count = countWords(syntax.words);
    // Too few words names the whole placeholder text. Too many words names the last word given.
    if (words_.size() < count.least) return refuse(std::string(syntax.words) + " are needed");
    if (words_.size() > count.most) return refuse("there are words too many: " + words_.back());
    return true;
}

// Searches from the end, so the latest occurrence of a repeated option is the one found.
const CommandLine::Given* CommandLine::last(std::string_view option) const {
    for (auto it = given_.rbegin(); it != given_.rend(); ++it)
        if (option == it->option->name) return &*it;
    return nullptr;
}

bool CommandLine::has(std::string_view option) const {
    return last(option) != nullptr;
}

// When the option is absent, a static empty vector is returned so the reference stays valid.
const std::vector<std::string>& CommandLine::args(std::string_view option) const {
    static const std::vector<std::string> kNone;
    const Given* given = last(option);
    return given ? given->args : kNone;
}

// Gives the first argument of the option's last occurrence, or the fallback when the option is
// absent or has no arguments.
std::string CommandLine::value(std::string_view option, const std::string& fallback) const {
    const std::vector<std::string>& given = args(option);
    return given.empty() ? fallback : given.front();
}

// Unlike args, this collects every occurrence in the order given, taking each one's first argument
// and skipping occurrences without one.
std::vector<std::string> CommandLine::values(std::string_view option) const {
    std::vector<std::string> all;
    for (const Given& given : given_)
        if (option == given.option->name && !given.args.empty()) all.push_back(given.args.front());
    return all;
}

}  // namespace quillon::tool
