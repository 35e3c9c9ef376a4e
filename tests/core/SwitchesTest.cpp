#include "core/Switches.h"
#include "support/PlainSwitches.h"

#include <gtest/gtest.h>

#include <random>

namespace glyphmint {
namespace {

using test::PlainSwitches;
using test::PlainSwitch;

int CheckedMarks(PlainSwitches& s) {
  int n = 0;
  for (int i = 0; i < kMarkCount; ++i) n += s.MD(i).Value() == kChecked ? 1 : 0;
  return n;
}

// The master follows the marks: 0 with none checked, 1 with all, 2 otherwise.
void ExpectMasterInStep(PlainSwitches& s) {
  const int n = CheckedMarks(s);
  const std::int16_t expected = n == 0 ? kCleared : n == kMarkCount ? kChecked : kMixed;
  EXPECT_EQ(s.M().Value(), expected) << "with " << n << " marks checked";
}

TEST(SwitchRules, MarkTagsAreTheMarksInAscendingCodeOrder) {
  PlainSwitches s;
  for (int i = 0; i < kMarkCount; ++i) {
    ASSERT_EQ(s.MD(i).Tag().size(), 1u);
    if (i > 0) {
      EXPECT_LT(s.MD(i - 1).Tag()[0], s.MD(i).Tag()[0]);
    }
  }
  EXPECT_EQ(s.MD(0).Tag(), "!");
  EXPECT_EQ(s.MD(23).Tag(), "\\");
  EXPECT_EQ(s.MD(31).Tag(), "~");
}

TEST(SwitchRules, ClickRuleRunsOnlyWhenTheValueChanges) {
  PlainSwitch sw;
  int runs = 0;
  sw.SetClickRule([&] { ++runs; });
  sw.SetValue(kCleared);
  EXPECT_EQ(runs, 0);
  sw.SetValue(kChecked);
  sw.SetValue(kChecked);
  EXPECT_EQ(runs, 1);
  sw.Click();
  EXPECT_EQ(sw.Value(), kCleared);
  EXPECT_EQ(runs, 2);
}

TEST(SwitchRules, MasterClickSetsAllMarksBothWays) {
  PlainSwitches s;
  s.M().Click();
  EXPECT_EQ(s.M().Value(), kChecked);
  EXPECT_EQ(CheckedMarks(s), kMarkCount);
  s.M().Click();
  EXPECT_EQ(s.M().Value(), kCleared);
  EXPECT_EQ(CheckedMarks(s), 0);
}

TEST(SwitchRules, ClickOnMixedMasterChecksEveryMark) {
  PlainSwitches s;
  s.MD(7).Click();
  ASSERT_EQ(s.M().Value(), kMixed);
  s.M().Click();
  EXPECT_EQ(s.M().Value(), kChecked);
  EXPECT_EQ(CheckedMarks(s), kMarkCount);
}

TEST(SwitchRules, MarksCheckedOneByOneMoveTheMasterThroughMixedToChecked) {
  PlainSwitches s;
  for (int i = 0; i < kMarkCount; ++i) {
    s.MD(i).Click();
    EXPECT_EQ(s.M().Value(), i + 1 == kMarkCount ? kChecked : kMixed) << "after mark " << i;
    EXPECT_EQ(CheckedMarks(s), i + 1) << "the master must not touch the marks";
  }
  s.MD(12).Click();
  EXPECT_EQ(s.M().Value(), kMixed);
  EXPECT_EQ(CheckedMarks(s), kMarkCount - 1);
  for (int i = 0; i < kMarkCount; ++i) {
    if (s.MD(i).Value() == kChecked) s.MD(i).Click();
  }
  EXPECT_EQ(s.M().Value(), kCleared);
}

TEST(SwitchRules, CodeSettingMasterToMixedChangesNoMark) {
  PlainSwitches s;
  s.MD(3).SetValue(kChecked);
  s.M().SetValue(kCleared);  // the master rule clears the marks
  ASSERT_EQ(CheckedMarks(s), 0);
  s.M().SetValue(kMixed);
  EXPECT_EQ(CheckedMarks(s), 0);
  EXPECT_EQ(s.M().Value(), kMixed);
}

TEST(SwitchRules, MasterInStepAfterEveryActionOfALongRandomSession) {
  PlainSwitches s;
  std::mt19937 rng(20261220);  // fixed: the sequence is a fixture, not a source of passwords
  std::uniform_int_distribution<int> action(0, kMarkCount + 2);
  for (int step = 0; step < 3000; ++step) {
    const int a = action(rng);
    if (a < kMarkCount) {
      s.MD(a).Click();
    } else if (a == kMarkCount) {
      s.M().Click();
    } else {
      s.M().SetValue(static_cast<std::int16_t>(rng() % 2));  // code sets the master to 0 or 1
    }
    ExpectMasterInStep(s);
    if (HasFailure()) {
      FAIL() << "at step " << step;
    }
  }
}

TEST(AnyClassChecked, CountsEveryClassSwitchAndTheMixedMaster) {
  struct Case {
    std::int16_t u, l, n, m;
    bool expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, false}, {1, 0, 0, 0, true}, {0, 1, 0, 0, true},
      {0, 0, 1, 0, true},  {0, 0, 0, 1, true}, {0, 0, 0, 2, true},
  };
  for (const Case& c : cases) {
    PlainSwitch u, l, n, m;
    u.SetValue(c.u);
    l.SetValue(c.l);
    n.SetValue(c.n);
    m.SetValue(c.m);
    SwitchSet set;
    set.chkU = &u;
    set.chkL = &l;
    set.chkN = &n;
    set.chkM = &m;
    EXPECT_EQ(AnyClassChecked(set), c.expected) << c.u << c.l << c.n << c.m;
  }
}

}  // namespace
}  // namespace glyphmint
