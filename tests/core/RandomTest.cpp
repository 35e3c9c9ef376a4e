#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "core/Chars.h"
#include "support/PlainSwitches.h"

namespace glyphmint {
namespace {

using test::PlainSwitches;

// Pearson's statistic of observed counts against equal expected counts.
template <std::size_t N>
double ChiSquare(const std::array<long, N>& counts, long total) {
  const double expected = static_cast<double>(total) / N;
  double chi = 0;
  for (long c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

TEST(SystemRandom, StaysWithinTheBoundAndRefusesBadBounds) {
  SystemRandom r;
  EXPECT_EQ(r.UniformBelow(1), 0u);
  for (unsigned bound : {2u, 94u, 255u, 256u}) {
    for (int i = 0; i < 5000; ++i) ASSERT_LT(r.UniformBelow(bound), bound);
  }
  EXPECT_THROW(r.UniformBelow(0), std::invalid_argument);
  EXPECT_THROW(r.UniformBelow(257), std::invalid_argument);
}

// The bytes a password was made of, and those fetched for later ones, do not stay in the
// generator's memory: the used ones are cleared at once, the rest when it ends. Seen in the
// bytes of the object's own storage.
TEST(SystemRandom, LeavesNoPasswordBytesInItsMemory) {
  alignas(SystemRandom) std::array<unsigned char, sizeof(SystemRandom)> storage{};
  const auto Zeros = [&storage] { return std::count(storage.begin(), storage.end(), 0); };
  auto* r = new (storage.data()) SystemRandom;
  // Under the bound 256 every draw takes one fetched byte as it is.
  constexpr long kDrawn = 300;
  for (long i = 0; i < kDrawn; ++i) r->UniformBelow(256);
  EXPECT_GE(Zeros(), kDrawn) << "the used bytes are still there";
  r->~SystemRandom();
  EXPECT_GE(Zeros(), static_cast<long>(storage.size()) - 32) << "the unused bytes are still there";
}

TEST(SystemRandom, TwoGeneratorsDoNotRepeatEachOther) {
  SystemRandom a, b;
  int same = 0;
  for (int i = 0; i < 64; ++i) same += a.UniformBelow(94) == b.UniformBelow(94) ? 1 : 0;
  EXPECT_LT(same, 20) << "64 draws agreeing this often points at a shared seed";
}

// The thresholds lie so far in the tail (about 10 standard deviations above the mean of
// the statistic) that a correct generator fails them with a probability below 1e-12.
TEST(SystemRandom, EveryCodeIsEquallyLikely) {
  SystemRandom r;
  std::array<long, 94> counts{};
  constexpr long kDraws = 94L * 2000;
  for (long i = 0; i < kDraws; ++i) ++counts[r.UniformBelow(94)];
  EXPECT_LT(ChiSquare(counts, kDraws), 230.0);  // 93 degrees of freedom: mean 93, sd 13.6
}

TEST(SystemRandom, DigitsAloneAreDrawnEvenly) {
  PlainSwitches s;
  s.N().SetValue(kChecked);
  SystemRandom r;
  clsChars chars(s.Set(), r);
  std::array<long, 10> counts{};
  constexpr long kDraws = 100000;
  for (long i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(chars.RandomCharCode() - '0')];
  EXPECT_LT(ChiSquare(counts, kDraws), 52.0);  // 9 degrees of freedom: mean 9, sd 4.2
}

}  // namespace
}  // namespace glyphmint
