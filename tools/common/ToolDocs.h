#pragma once
// The man page and the bash completion of a tool, written from its command-line table at build
// time (GenerateToolDocs.cpp), so that they say what the parser takes.

#include <string>

#include "CommandLine.h"

namespace kx::tool {

// The page in man(7) roff: name, synopsis, description, commands with their options, exit status.
std::string ManPage(const ToolSpec& tool);
// A bash script that completes the tool's commands, options and listed values.
std::string BashCompletion(const ToolSpec& tool);

}  // namespace kx::tool
