#pragma once

#include <sys/types.h>

#include <QByteArray>

#include "files/FileCalls.h"

namespace glyphmint {

// Writes to a target that may be a FIFO or a device as well as a file: bounded in time, and
// safe from the signal that a pipe whose reader has gone would bring.

// 0 once the descriptor takes data, EAGAIN when it has taken none within the wait.
int WaitUntilWritable(int fd, int waitMs);

// write(2) that reports a FIFO whose reader has gone as EPIPE instead of letting SIGPIPE end
// the program: the signal is held back during the call and a pending one is taken away.
ssize_t WriteWithoutSigpipe(FileCalls& calls, int fd, const QByteArray& bytes);

}  // namespace glyphmint
