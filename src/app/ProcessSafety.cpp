#include "app/ProcessSafety.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "core/AppInfo.h"

namespace glyphmint {

void KeepMemoryPrivate() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

bool SecureRandomAvailable(MessageBoxService& messages, const std::function<int()>& probe) {
  if (probe() == 0) return true;
  messages.Show(kNoSecureRandomText, mb::kOk | mb::kIconError, kAppTitle);
  return false;
}

}  // namespace glyphmint
