#pragma once
// The subcommands of the `quillon` tool. Each source file registers its own
// commands with a static QuillonCommand object, so a capability adds a file
// and touches nothing else.

#include <string>
#include <vector>

namespace quillon::tool {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
    const char* name;   // first word after `quillon`
    const char* usage;  // one line shown by `quillon help`
    CommandFn run;      // receives the words after the name; returns the exit code
};

void registerCommand(const CommandInfo& info);

struct QuillonCommand {
    QuillonCommand(const char* name, const char* usage, CommandFn run) {
        registerCommand({name, usage, run});
    }
};

// Reads a whole file or standard input ("-"); false after "quillon COMMAND:
// PATH is not a regular file" or "quillon COMMAND: cannot read 'PATH'" on
// standard error.
bool readInput(const char* command, const std::string& path, std::string& out);
// Exit code 2 after printing the usage of the named command.
int usageError(const char* name);

}  // namespace quillon::tool
