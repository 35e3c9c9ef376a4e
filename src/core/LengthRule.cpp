#include "core/LengthRule.h"

#include <algorithm>

namespace glyphmint {

namespace {

// Beyond these a number no longer fits a 16-bit integer.
constexpr int kBelowRange = -32769;
constexpr int kAboveRange = 32768;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

}  // namespace

std::optional<int> ReadWholeNumber(std::string_view text, int base) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int magnitude = 0;
  for (const char c : text) {
    const int digit = DigitValue(c);
    if (digit >= base) return std::nullopt;
    // Once past the range the value stays there: more digits cannot bring it back.
    if (magnitude <= kAboveRange) magnitude = magnitude * base + digit;
  }
  if (negative) return std::max(-magnitude, kBelowRange);
  return std::min(magnitude, kAboveRange);
}

bool IsDigitRun(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int ClampLength(int count) { return std::clamp(count, kMinLength, kMaxLength); }

std::string LengthBoxText(std::string_view text, std::string_view previous) {
  if (text.empty()) return {};
  if (!IsDigitRun(text)) return std::string(previous);
  const int count = *ReadWholeNumber(text);
  const int kept = ClampLength(count);
  return kept == count ? std::string(text) : std::to_string(kept);
}

}  // namespace glyphmint
