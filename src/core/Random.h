#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glyphmint {

// A source of uniformly distributed whole numbers.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A number from 0 to bound - 1, each equally likely; bound is 1 to 256.
  virtual unsigned UniformBelow(unsigned bound) = 0;
};

// The operating system's cryptographically secure generator (getrandom(2)). Nothing is
// seeded from the clock, so no run can be reproduced from its start time. Bytes are
// fetched in blocks and mapped to a range with rejection, so no value is favoured.
class SystemRandom final : public RandomSource {
 public:
  SystemRandom() = default;
  SystemRandom(const SystemRandom&) = delete;
  SystemRandom& operator=(const SystemRandom&) = delete;
  ~SystemRandom() override;

  unsigned UniformBelow(unsigned bound) override;

  // 0 when the system's generator gives bytes, else the error it fails with (ENOSYS on a
  // kernel without it, EPERM under a filter that forbids it).
  static int Probe();

 private:
  std::uint8_t NextByte();
  void Refill();

  std::array<std::uint8_t, 512> buffer_{};
  std::size_t next_ = buffer_.size();
  unsigned bound_ = 0;      // the bound the threshold was worked out for
  unsigned threshold_ = 0;  // 256 % bound_
};

}  // namespace glyphmint
