// Writes keys of a settings file, for the tests that run the writer as another user (through
// setpriv), where a real permission check is the point, and for trying several writers at once:
//   ini_write_helper FILE SECTION KEY VALUE [FILE_SIZE_LIMIT]
//   ini_write_helper --save FILE SECTION KEY=VALUE...   (all keys in one write, as a close)
// FILE_SIZE_LIMIT lets files grow to that many bytes only, as a full disk would. The exit
// status is 0 when the write reported success, 1 when it reported failure, 2 on misuse.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "settings/IniFile.h"

int main(int argc, char** argv) {
  const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
  if (argc >= 5 && std::strcmp(argv[1], "--save") == 0) {
    glyphmint::IniPairs pairs;
    for (int i = 4; i < argc; ++i) {
      const QString pair = arg(i);
      const qsizetype eq = pair.indexOf(u'=');
      if (eq < 0) return 2;
      pairs.emplace_back(pair.left(eq), pair.mid(eq + 1));
    }
    return glyphmint::WriteIniStrings(arg(2), arg(3), pairs) == 0 ? 0 : 1;
  }
  if (argc != 5 && argc != 6) return 2;
  if (argc == 6) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::strtoull(argv[5], nullptr, 10);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  }
  return glyphmint::WriteIniString(arg(1), arg(2), arg(3), arg(4)) == 0 ? 0 : 1;
}
