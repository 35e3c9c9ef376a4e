#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "core/Random.h"

namespace glyphmint::test {

// Hands out scripted numbers in order, each checked against the bound asked for; throws
// once the script is used up, so a test that draws more than it planned fails loudly.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<unsigned> values, bool cycle = false)
      : values_(std::move(values)), cycle_(cycle) {}

  unsigned UniformBelow(unsigned bound) override {
    if (next_ == values_.size()) {
      if (!cycle_ || values_.empty()) throw std::runtime_error("ScriptedRandom: script used up");
      next_ = 0;
    }
    const unsigned v = values_[next_++];
    if (v >= bound) throw std::out_of_range("ScriptedRandom: scripted value outside the bound");
    ++drawn;
    return v;
  }

  std::size_t drawn = 0;

 private:
  std::vector<unsigned> values_;
  std::size_t next_ = 0;
  bool cycle_;
};

// The scripted number that makes the table draw the given character.
inline unsigned ForChar(char c) { return static_cast<unsigned>(c - 33); }

}  // namespace glyphmint::test
