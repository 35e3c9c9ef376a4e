// Writes one key of a settings file, for the tests that run the writer as another user
// (through setpriv), where a real permission check is the point:
//   ini_write_helper FILE SECTION KEY VALUE [FILE_SIZE_LIMIT]
// FILE_SIZE_LIMIT lets files grow to that many bytes only, as a full disk would. The exit
// status is 0 when WriteIniString reported success, 1 when it reported failure, 2 on misuse.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include <QString>

#include "settings/IniFile.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  if (argc == 6) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::strtoull(argv[5], nullptr, 10);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  }
  const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
  return glyphmint::WriteIniString(arg(1), arg(2), arg(3), arg(4)) == 0 ? 0 : 1;
}
