#pragma once

#include <functional>

#include "core/MessageBox.h"

namespace glyphmint {

// True when the system's secure random generator answers (probe returns 0). Otherwise says so
// in an error box and returns false: the program then ends, since no password may come from
// anything weaker.
bool SecureRandomAvailable(MessageBoxService& messages, const std::function<int()>& probe);

}  // namespace glyphmint
