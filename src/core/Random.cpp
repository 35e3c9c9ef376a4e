#include "core/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace glyphmint {

SystemRandom::~SystemRandom() {
  // The unused bytes would have become password characters: do not leave them behind.
  explicit_bzero(buffer_.data(), buffer_.size());
}

unsigned SystemRandom::UniformBelow(unsigned bound) {
  if (bound == 0 || bound > 256) throw std::invalid_argument("UniformBelow: bound must be 1 to 256");
  // Only the bytes below the largest multiple of bound are used: each residue then has
  // exactly the same number of bytes mapping to it.
  const unsigned limit = 256 - 256 % bound;
  for (;;) {
    const unsigned b = NextByte();
    if (b < limit) return b % bound;
  }
}

std::uint8_t SystemRandom::NextByte() {
  if (next_ == buffer_.size()) Refill();
  const std::uint8_t b = buffer_[next_];
  buffer_[next_++] = 0;
  return b;
}

void SystemRandom::Refill() {
  std::size_t filled = 0;
  while (filled < buffer_.size()) {
    const ssize_t got = getrandom(buffer_.data() + filled, buffer_.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  next_ = 0;
}

}  // namespace glyphmint
