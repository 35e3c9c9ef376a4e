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

// The fewest open descriptors the program runs with: a whole session (the window on X11, the
// save dialog open, the guard's locks and sockets, a session manager and the accessibility bus)
// was seen to use about 30, and Qt's and GLib's event loops abort the process when they cannot
// make theirs.
inline constexpr unsigned kMinDescriptors = 64;

// True when the limit of open descriptors is at least kMinDescriptors. Otherwise says so in one
// line on standard error and returns false: the start then ends, before it has made anything.
bool EnoughDescriptors();

// True when a thread can be started. Otherwise (the user's limit of processes reached, ulimit -u)
// says so in one line on standard error and returns false: Qt's threads (the X11 event queue, the
// D-Bus connection) would not start either, and its wait for the D-Bus one would hold the start,
// and the guard it had taken, for ever.
bool ThreadsAvailable();

}  // namespace glyphmint
