#include "core/LengthRule.h"

#include <gtest/gtest.h>

#include <optional>

namespace glyphmint {
namespace {

TEST(ReadWholeNumber, ReadsASignedNumberAndNothingElse) {
  const struct {
    const char* text;
    int base;
    std::optional<int> value;
  } cases[] = {
      {"07", 10, 7},         {"12", 10, 12},          {"+7", 10, 7},           {"-3", 10, -3},
      {"-0", 10, 0},         {"32767", 10, 32767},    {"32768", 10, 32768},    {"-32768", 10, -32768},
      {"99999999999999999999", 10, 32768},            {"-99999999999999999999", 10, -32769},
      {"1F", 16, 31},        {"ff", 16, 255},         {"-a", 16, -10},         {"FFFFFFFFFFFF", 16, 32768},
      {"", 10, std::nullopt},   {"+", 10, std::nullopt},  {"-", 10, std::nullopt},  {" 7", 10, std::nullopt},
      {"7 ", 10, std::nullopt}, {"7.0", 10, std::nullopt}, {"1e1", 10, std::nullopt}, {"+-1", 10, std::nullopt},
      {"1F", 10, std::nullopt}, {"G", 16, std::nullopt},  {"８", 10, std::nullopt},  {"abc", 10, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadWholeNumber(c.text, c.base), c.value) << "'" << c.text << "' in base " << c.base;
  }
}

TEST(LengthBoxText, KeepsTheBoxWithinTheBoundsAndRefusesAnythingButDigits) {
  const struct {
    const char* text;
    const char* previous;
    const char* shown;
  } cases[] = {
      {"", "7", ""},       {"5", "", "5"},       {"12", "1", "12"},     {"07", "7", "07"},
      {"3", "", "5"},      {"0", "", "5"},       {"13", "1", "12"},     {"912", "12", "12"},
      {"99999999999", "7", "12"},               {"-3", "7", "7"},      {"+7", "8", "8"},
      {" 7", "8", "8"},    {"abc", "", ""},      {"１０", "9", "9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LengthBoxText(c.text, c.previous), c.shown) << "'" << c.text << "' after '" << c.previous << "'";
  }
}

TEST(ClampLength, KeepsACountWithinFiveToTwelve) {
  EXPECT_EQ(ClampLength(-32769), kMinLength);
  EXPECT_EQ(ClampLength(4), 5);
  EXPECT_EQ(ClampLength(5), 5);
  EXPECT_EQ(ClampLength(12), 12);
  EXPECT_EQ(ClampLength(13), kMaxLength);
  EXPECT_EQ(ClampLength(32768), 12);
}

}  // namespace
}  // namespace glyphmint
