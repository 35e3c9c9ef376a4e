#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glyphmint {

// The program takes no arguments of its own beyond the two that every Linux program answers,
// and hands Qt none of Qt's (-reverse, -stylesheet FILE, -platformpluginpath DIR, ...), which
// would change the window or load code from elsewhere; only the session manager's restart
// command (-session ID) is passed on, so that a restored session finds its own state.
struct CommandLine {
  // For --version or --help (the first of them that is given): the text to print before the
  // program ends, without a display and before the instance check.
  std::optional<std::string> answer;
  // The arguments for the application object: the program's name, then -session and its
  // value when the session manager gave them. The pointers point into the given argv.
  std::vector<char*> qtArguments;
};

CommandLine ReadCommandLine(int argc, char** argv);

// Writes text to standard output. 0 when all of it was written, else 1 (standard output
// closed or full): the exit status of a start that only answers.
int PrintAnswer(const std::string& text);

}  // namespace glyphmint
