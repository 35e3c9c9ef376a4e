/*
 * Gates the start on one call of probe, showing an error box for any non-zero result.
 */
#include "app/SecureRandomCheck.h"

#include "core/AppInfo.h"
#include "core/Messages.h"

namespace glyphmint {

bool SecureRandomAvailable(MessageBoxService& messages, const std::function<int()>& probe) {
  if (probe() == 0) return true;
  messages.Show(msg::kNoSecureRandom, mb::kOk | mb::kIconError, kAppTitle);
  return false;
}

}  // namespace glyphmint
