#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace glyphmint::test {

// Whether this process may see every extended attribute (CAP_SYS_ADMIN, as root has it): the
// settings writer renames a new file over the user's own only then, and writes in place
// otherwise.
inline bool SeesEveryAttribute() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_ADMIN / 32].effective & (1u << (CAP_SYS_ADMIN % 32))) != 0;
}

// The reason a check of the rename skips without CAP_SYS_ADMIN.
inline constexpr const char* kNoRename =
    "without CAP_SYS_ADMIN a save writes the user's own file in place (an attribute may be hidden "
    "from it): this checks the save by rename";

}  // namespace glyphmint::test
