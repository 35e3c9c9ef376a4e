// Preloaded into the program to stand for a system without a secure random source: getrandom
// fails with the error number in NO_GETRANDOM_ERRNO (ENOSYS when it is not set), as on a
// kernel without the call or under a filter that forbids it.
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

extern "C" ssize_t getrandom(void*, size_t, unsigned int) {
  const char* number = std::getenv("NO_GETRANDOM_ERRNO");
  errno = number != nullptr ? std::atoi(number) : ENOSYS;
  return -1;
}
