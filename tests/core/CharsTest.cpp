#include "core/Chars.h"

#include <gtest/gtest.h>

#include <set>

#include "support/ScriptedRandom.h"
#include "support/PlainSwitches.h"

namespace glyphmint {
namespace {

using test::PlainSwitches;

using test::ForChar;
using test::ScriptedRandom;

class CharsTest : public ::testing::Test {
 protected:
  PlainSwitches s;
  SystemRandom random;
  clsChars chars{s.Set(), random};
};

TEST_F(CharsTest, EntriesAreBoundToTheirSwitchAtTheClassBoundaries) {
  struct Case {
    int code;
    std::int32_t type;
    CharSwitch* sw;
  };
  const Case cases[] = {
      {65, kUpper, &s.U()}, {90, kUpper, &s.U()},    {97, kLower, &s.L()},     {122, kLower, &s.L()},
      {48, kDigit, &s.N()}, {57, kDigit, &s.N()},    {64, kMark, &s.MD(21)},   {91, kMark, &s.MD(22)},
      {33, kMark, &s.MD(0)}, {126, kMark, &s.MD(31)}, {47, kMark, &s.MD(14)},  {58, kMark, &s.MD(15)},
      {96, kMark, &s.MD(27)}, {123, kMark, &s.MD(28)},
  };
  for (const Case& c : cases) {
    const clsCharProp& e = chars.Item(static_cast<std::int16_t>(c.code));
    EXPECT_EQ(e.cType, c.type) << c.code;
    EXPECT_EQ(e.chkBox, c.sw) << c.code;
    EXPECT_EQ(e.Char(), std::string(1, static_cast<char>(c.code)));
  }
}

TEST_F(CharsTest, EveryMarkIsBoundToTheSwitchTaggedWithIt) {
  for (int i = 0; i < kMarkCount; ++i) {
    const char mark = kMarkTags[static_cast<std::size_t>(i)];
    EXPECT_EQ(chars.Item(mark).chkBox, &s.MD(i)) << mark;
  }
  EXPECT_EQ(chars.Item(92).Char(), "\\");
  EXPECT_EQ(chars.Item(34).Char(), "\"");
}

TEST_F(CharsTest, ItemRefusesCodesOutsideThePrintableRange) {
  EXPECT_THROW(chars.Item(32), std::out_of_range);
  EXPECT_THROW(chars.Item(127), std::out_of_range);
}

TEST_F(CharsTest, EntryIsValidOnlyWhileItsSwitchIsChecked) {
  EXPECT_FALSE(chars.Item('A').isValid());
  s.U().SetValue(kChecked);
  EXPECT_TRUE(chars.Item('A').isValid());
  s.M().SetValue(kMixed);
  EXPECT_FALSE(chars.Item('!').isValid()) << "a mixed master enables no mark by itself";
}

TEST_F(CharsTest, DefaultSelectionIsTheSameFromEveryStartingState) {
  auto all_cleared = [](PlainSwitches&) {};
  auto all_marks = [](PlainSwitches& p) { p.M().Click(); };
  auto some_marks_and_letters = [](PlainSwitches& p) {
    p.MD(0).Click();
    p.MD(31).Click();
    p.L().Click();
  };
  auto master_mixed_by_code = [](PlainSwitches& p) { p.M().SetValue(kMixed); };
  const std::function<void(PlainSwitches&)> starts[] = {all_cleared, all_marks, some_marks_and_letters,
                                                        master_mixed_by_code};
  for (const auto& start : starts) {
    PlainSwitches p;
    start(p);
    clsChars table(p.Set(), random);
    table.SetDefaultChars();
    EXPECT_EQ(p.U().Value(), kChecked);
    EXPECT_EQ(p.L().Value(), kChecked);
    EXPECT_EQ(p.N().Value(), kChecked);
    EXPECT_EQ(p.M().Value(), kMixed);
    std::set<int> checked;
    for (int i = 0; i < kMarkCount; ++i) {
      if (p.MD(i).Value() == kChecked) checked.insert(i);
    }
    EXPECT_EQ(checked, (std::set<int>{2, 4, 5, 12, 18, 26}));
  }
}

TEST_F(CharsTest, DrawSkipsDisabledCodesAndReadsTheSwitchesAtEveryDraw) {
  s.U().SetValue(kChecked);
  s.MD(0).SetValue(kChecked);  // "!"
  // '#' and 'a' are disabled and must be passed over; '!' and 'Q' come through.
  ScriptedRandom scripted({ForChar('#'), ForChar('a'), ForChar('!'), ForChar('#'), ForChar('Q')});
  clsChars table(s.Set(), scripted);
  EXPECT_EQ(table.RandomCharCode(), '!');
  EXPECT_EQ(table.RandomCharCode(), 'Q');

  s.U().SetValue(kCleared);
  s.MD(2).SetValue(kChecked);  // now '#' is enabled and 'Q' is not
  ScriptedRandom again({ForChar('Q'), ForChar('#')});
  clsChars table2(s.Set(), again);
  EXPECT_EQ(table2.RandomCharCode(), '#');
}

TEST_F(CharsTest, DrawsComeOnlyFromTheEnabledCharacters) {
  struct Case {
    std::function<void(PlainSwitches&)> select;
    int lo, hi;
  };
  const Case cases[] = {
      {[](PlainSwitches& p) { p.N().SetValue(kChecked); }, '0', '9'},
      {[](PlainSwitches& p) { p.MD(31).SetValue(kChecked); }, '~', '~'},
      {[](PlainSwitches& p) { p.U().SetValue(kChecked); }, 'A', 'Z'},
  };
  for (const Case& c : cases) {
    PlainSwitches p;
    c.select(p);
    clsChars table(p.Set(), random);
    for (int i = 0; i < 2000; ++i) {
      const int code = table.RandomCharCode();
      ASSERT_GE(code, c.lo);
      ASSERT_LE(code, c.hi);
    }
  }
}

TEST_F(CharsTest, DefaultSelectionNeverYieldsADisabledMark) {
  chars.SetDefaultChars();
  ScriptedRandom every_code([] {
    std::vector<unsigned> v;
    for (unsigned i = 0; i < kCodeCount; ++i) v.push_back(i);
    return v;
  }(), true);
  clsChars table(s.Set(), every_code);
  std::set<int> seen;
  for (int i = 0; i < 500; ++i) {
    const std::int16_t code = table.RandomCharCode();
    ASSERT_TRUE(table.Item(code).isValid()) << code;
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 26u + 26u + 10u + 6u);
}

TEST_F(CharsTest, DrawWithNothingEnabledFailsInsteadOfLoopingForever) {
  EXPECT_THROW(chars.RandomCharCode(), std::logic_error);
}

}  // namespace
}  // namespace glyphmint
