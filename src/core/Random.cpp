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
  if (bound != bound_) {
    bound_ = bound;
    threshold_ = 256 % bound;
  }
  // byte * bound covers the 256 * bound products; its high byte is the result. The products
  // whose low byte lies below the threshold are the surplus that would favour some results,
  // so those bytes are drawn again (Lemire's multiply-and-shift, free of divisions).
  for (;;) {
    const unsigned product = NextByte() * bound;
    if ((product & 0xFFu) >= threshold_) return product >> 8;
  }
}

std::uint8_t SystemRandom::NextByte() {
  if (next_ == buffer_.size()) Refill();
  const std::uint8_t b = buffer_[next_];
  buffer_[next_++] = 0;
  return b;
}

int SystemRandom::Probe() {
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t got = getrandom(&byte, 1, 0);
    if (got == 1) return 0;
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? errno : EIO;
  }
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
