#pragma once

#include <functional>

#include "core/MessageBox.h"

namespace glyphmint {

// Keeps the passwords that this process holds out of core files and away from the user's
// other processes: no core dump is written (core size limit 0), and the process is not
// dumpable, which also keeps debuggers and /proc/PID/mem readers of the same user out. Runs
// first, before any password exists.
void KeepMemoryPrivate();

// Makes a write past the file-size limit (RLIMIT_FSIZE, which may be lowered on the running
// program) fail with EFBIG like any refused write, instead of killing the program with SIGXFSZ
// and losing its settings and its password with the lock and socket left behind.
void IgnoreFileSizeSignal();

// The text of the message that ends a start without a secure random source.
inline constexpr const char* kNoSecureRandomText = "安全な乱数の発生源を利用できません。\r\nプログラムを終了します。";

// True when the system's secure random generator answers (probe returns 0). Otherwise says so
// in an error box and returns false: the program then ends, since no password may come from
// anything weaker.
bool SecureRandomAvailable(MessageBoxService& messages, const std::function<int()>& probe);

}  // namespace glyphmint
