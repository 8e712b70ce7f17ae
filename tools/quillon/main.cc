// quillon: the command-line face of the engine, for tests, benchmarks and
// users. `quillon help` lists the subcommands.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/base/FileUtil.h"
#include "core/settings/TResManager.h"
#include "document/poppler/EngineStartup.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

namespace {
struct Registered {
    const CommandSyntax* syntax;
    CommandFn run;
};

// By name: a subcommand under its two words ("seal place").
std::map<std::string, Registered>& commands() {
    static std::map<std::string, Registered> table;
    return table;
}

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: quillon COMMAND [ARGS...]\n");
    for (const auto& [name, command] : commands())
        std::fprintf(to, "  quillon %s\n", usageLine(*command.syntax).c_str());
    // The sample host is a program of its own beside the tool.
    std::fprintf(to,
                 "  quillon-host [--offscreen | --show] [--page URL] SCRIPT.js [ARG...]"
                 "  (see quillon-host --help)\n");
    // So is the viewer window.
    std::fprintf(to, "  quillon-viewer [FILE.pdf]  (the viewer window)\n");
}

// The language of the texts the tool takes from the language table (seal
// messages, verdicts): the user's locale for messages, as the C library
// reads it (LC_ALL, then LC_MESSAGES, then LANG); English unless that names
// Chinese. The tool's own messages are in English.
const char16_t* localeLanguage() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = std::getenv(name);
        if (locale && *locale) break;
    }
    const std::string l = locale ? locale : "";
    if (l.compare(0, 2, "zh") != 0) return u"English";
    for (const char* traditional : {"_TW", "_HK", "_MO", "Hant"})
        if (l.find(traditional) != std::string::npos) return u"繁體中文";
    return u"简体中文";
}

// The usage of each subcommand of `name` ("seal"); false when it has none.
bool printSubcommands(const std::string& name) {
    bool any = false;
    for (const auto& [full, command] : commands()) {
        if (full.compare(0, name.size() + 1, name + " ") != 0) continue;
        std::fprintf(stderr, "%s quillon %s\n",
                     any ? " " : "usage:", usageLine(*command.syntax).c_str());
        any = true;
    }
    return any;
}
}  // namespace

void registerCommand(const CommandSyntax& syntax, CommandFn run) {
    commands()[syntax.name] = {&syntax, run};
}

bool readInput(const char* command, const std::string& path, std::string& out) {
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (!std::cin.bad()) return true;
        std::fprintf(stderr, "quillon %s: cannot read standard input\n", command);
        return false;
    }
    // A regular file only: a FIFO without a writer would be waited on
    // forever, a device may never end.
    if (quillon::isOtherThanRegularFile(path.c_str())) {
        std::fprintf(stderr, "quillon %s: %s is not a regular file\n", command, path.c_str());
        return false;
    }
    quillon::FileHandle file = quillon::openFileForRead(path.c_str());
    if (!file) {
        std::fprintf(stderr, "quillon %s: cannot read '%s'\n", command, path.c_str());
        return false;
    }
    out.clear();
    char block[1 << 16];
    int64_t got = 0;
    while ((got = quillon::readFile(file, block, sizeof block)) > 0)
        out.append(block, static_cast<size_t>(got));
    quillon::closeFile(file);
    return true;
}

int usageError(const CommandSyntax& syntax) {
    std::fprintf(stderr, "usage: quillon %s\n%s", usageLine(syntax).c_str(),
                 optionLines(syntax).c_str());
    return 2;
}

int usageError(const CommandSyntax& syntax, const CommandLine& line) {
    if (!line.why().empty())
        std::fprintf(stderr, "quillon %s: %s\n", syntax.name, line.why().c_str());
    return usageError(syntax);
}

}  // namespace quillon::tool

int main(int argc, char** argv) {
    // A file-size limit must fail a write like any other error, not kill the
    // tool half-way through it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any command opens a document.
    quillon::startEngine();
    quillon::ResUseLanguageForProcess(quillon::tool::localeLanguage());
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
        quillon::tool::printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto& table = quillon::tool::commands();
    // A name of two words is found from two arguments only.
    auto it = std::strchr(argv[1], ' ') ? table.end() : table.find(argv[1]);
    int first = 2;
    if (it == table.end() && argc > 2) {
        it = table.find(std::string(argv[1]) + " " + argv[2]);
        first = 3;
    }
    if (it == table.end()) {
        if (quillon::tool::printSubcommands(argv[1])) return 2;
        std::fprintf(stderr, "quillon: unknown command '%s'\n", argv[1]);
        quillon::tool::printHelp(stderr);
        return 2;
    }
    const std::vector<std::string> args(argv + first, argv + argc);
    return it->second.run(args);
}
