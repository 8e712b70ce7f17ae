#pragma once
// The subcommands of the `quillon` tool. Each source file registers its own
// commands with a static QuillonCommand object, so a capability adds a file
// and touches nothing else. A command with subcommands ("seal place", "key
// info") registers each of them under its two words.

#include <string>
#include <vector>

#include "tools/quillon/CommandLine.h"

namespace quillon::tool {

// Receives the words after the command's name; returns the exit code.
using CommandFn = int (*)(const std::vector<std::string>& args);

void registerCommand(const CommandSyntax& syntax, CommandFn run);

struct QuillonCommand {
    QuillonCommand(const CommandSyntax& syntax, CommandFn run) { registerCommand(syntax, run); }
};

// Reads a whole file or standard input ("-"); false after "quillon COMMAND:
// PATH is not a regular file" or "quillon COMMAND: cannot read 'PATH'" on
// standard error.
bool readInput(const char* command, const std::string& path, std::string& out);
// Exit code 2 after printing the command's usage and its options.
int usageError(const CommandSyntax& syntax);
// The same after "quillon COMMAND: WHY" when the command line says what was
// wrong with it (CommandLine::why).
int usageError(const CommandSyntax& syntax, const CommandLine& line);

}  // namespace quillon::tool
