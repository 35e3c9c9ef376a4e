#pragma once

namespace glyphmint {

// Keeps the passwords that this process holds out of core files and away from the user's
// other processes: no core dump is written (core size limit 0), and the process is not
// dumpable, which also keeps debuggers and /proc/PID/mem readers of the same user out. Runs
// first, before any password exists.
void KeepMemoryPrivate();

// Opens /dev/null on each of standard input, output and error that the program was started
// without, so that no file the program opens later takes their numbers: a warning written
// to standard error would otherwise land in the lock file, the settings file or a socket.
void KeepStandardStreamsOpen();

}  // namespace glyphmint
