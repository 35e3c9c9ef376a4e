#include "app/CommandLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/AppInfo.h"

namespace glyphmint {

namespace {

std::string VersionText() { return std::string(kAppTitle) + ' ' + kVersion + '\n'; }

std::string HelpText() {
  return "Usage: glyphmint [--help | --version]\n"
         "Opens the window in which you make random passwords; a second start brings the\n"
         "running window to the front. Every other argument is ignored.\n";
}

// Qt takes "--name" as "-name".
bool IsSessionOption(const char* argument) {
  return std::strcmp(argument, "-session") == 0 || std::strcmp(argument, "--session") == 0;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  if (argc > 0 && argv[0] != nullptr) line.qtArguments.push_back(argv[0]);
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* argument = argv[i];
    if (!line.answer && std::strcmp(argument, "--version") == 0) line.answer = VersionText();
    if (!line.answer && std::strcmp(argument, "--help") == 0) line.answer = HelpText();
    if (IsSessionOption(argument) && i + 1 < argc && argv[i + 1] != nullptr && *argv[i + 1] != '\0') {
      line.qtArguments.push_back(argv[i]);
      line.qtArguments.push_back(argv[++i]);
    }
  }
  line.qtArguments.push_back(nullptr);
  return line;
}

int PrintAnswer(const std::string& text) {
  const char* rest = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, rest, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    rest += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace glyphmint
