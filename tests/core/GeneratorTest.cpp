#include "core/Generator.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/FakeMessageBox.h"
#include "support/ScriptedRandom.h"
#include "support/PlainSwitches.h"

namespace glyphmint {
namespace {

using test::PlainSwitches;

using test::FakeMessageBox;
using test::ForChar;
using test::ScriptedRandom;

class FakeHost final : public CreateHost {
 public:
  std::string LengthText() const override { return length; }
  void SetLengthText(const std::string& text) override { length = text; }
  void SetResultText(const std::string& text) override {
    result = text;
    ++result_writes;
  }
  void SetPasswordUnsaved(bool u) override { unsaved = u; }
  void LoadSettings() override {
    ++loads;
    if (on_load) on_load();
  }
  MessageBoxService& Messages() override { return box; }

  std::string length;
  std::string result;
  int result_writes = 0;
  bool unsaved = false;
  int loads = 0;
  std::function<void()> on_load;
  FakeMessageBox box;
};

class GeneratorTest : public ::testing::Test {
 protected:
  PlainSwitches s;
  SystemRandom random;
  clsChars chars{s.Set(), random};
  FakeHost host;

  bool AllIn(const std::string& text, const std::function<bool(char)>& allowed) {
    for (char c : text) {
      if (!allowed(c)) return false;
    }
    return true;
  }
};

TEST_F(GeneratorTest, LengthTextIsNormalisedWithTheRightMessages) {
  // The texts as the user reads them, joined from their parts without separators.
  const std::string large = "文字数の指定が大きすぎます。12文字で生成します";
  const std::string small = "文字数の指定が小さすぎます。5文字で生成します";
  struct Case {
    const char* in;
    std::string message;  // empty: no message
    const char* text_after;
    std::size_t length;
  };
  const Case cases[] = {
      {"", "", "8", 8},          {"13", large, "12", 12},  {"4", small, "5", 5},
      {"0", small, "5", 5},      {"5", "", "5", 5},        {"12", "", "12", 12},
      {"07", "", "07", 7},       {"99999999999", large, "12", 12},
      {"abc", "", "8", 8},       {" 7", "", "8", 8},       {"-3", small, "5", 5},
      {"+7", "", "+7", 7},       {"-99999999", small, "5", 5}, {"7.0", "", "8", 8},
  };
  s.U().SetValue(kChecked);
  for (const Case& c : cases) {
    host = FakeHost{};
    host.length = c.in;
    cmdCreate_Click(host, chars);
    EXPECT_EQ(host.length, c.text_after) << "from '" << c.in << "'";
    EXPECT_EQ(host.result.size(), c.length) << "from '" << c.in << "'";
    if (c.message.empty()) {
      EXPECT_TRUE(host.box.calls.empty()) << "from '" << c.in << "'";
    } else {
      ASSERT_EQ(host.box.calls.size(), 1u) << "from '" << c.in << "'";
      EXPECT_EQ(host.box.calls[0].text, c.message);
      EXPECT_EQ(host.box.calls[0].style, mb::kOk | mb::kIconNone);
      EXPECT_EQ(host.box.calls[0].title, "Glyphmint");
    }
  }
}

TEST_F(GeneratorTest, PasswordHoldsOnlyEnabledCharactersAndEveryEnabledClass) {
  s.U().SetValue(kChecked);
  s.MD(0).SetValue(kChecked);  // "!" only, so the master is mixed
  ASSERT_EQ(s.M().Value(), kMixed);
  host.length = "5";
  for (int i = 0; i < 300; ++i) {
    cmdCreate_Click(host, chars);
    ASSERT_EQ(host.result.size(), 5u);
    ASSERT_TRUE(AllIn(host.result, [](char c) { return (c >= 'A' && c <= 'Z') || c == '!'; })) << host.result;
    ASSERT_NE(host.result.find('!'), std::string::npos) << host.result;
    ASSERT_TRUE(host.result.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) << host.result;
  }
}

TEST_F(GeneratorTest, ShortPasswordCoversAllFourClasses) {
  chars.SetDefaultChars();
  host.length = "5";
  for (int i = 0; i < 300; ++i) {
    cmdCreate_Click(host, chars);
    const std::string& p = host.result;
    ASSERT_NE(p.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << p;
    ASSERT_NE(p.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << p;
    ASSERT_NE(p.find_first_of("0123456789"), std::string::npos) << p;
    ASSERT_NE(p.find_first_of("#%&-=_"), std::string::npos) << p;
    ASSERT_EQ(p.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#%&-=_"),
              std::string::npos)
        << p;
  }
}

TEST_F(GeneratorTest, AttemptLackingAClassIsDiscardedAndNeverShown) {
  s.U().SetValue(kChecked);
  s.N().SetValue(kChecked);
  // The first attempt has no digit; the second covers both classes.
  ScriptedRandom scripted({ForChar('A'), ForChar('B'), ForChar('C'), ForChar('D'), ForChar('E'),
                           ForChar('a'),  // disabled: passed over by the draw
                           ForChar('Q'), ForChar('7'), ForChar('R'), ForChar('S'), ForChar('T')});
  clsChars table(s.Set(), scripted);
  host.length = "5";
  cmdCreate_Click(host, table);
  EXPECT_EQ(host.result, "Q7RST");
  EXPECT_EQ(host.result_writes, 1);
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(scripted.drawn, 11u);
}

TEST_F(GeneratorTest, NothingEnabledReloadsTheSavedSelectionAndLength) {
  host.length = "9";
  std::size_t shownAtLoad = 0;
  host.on_load = [&] {
    shownAtLoad = host.box.calls.size();
    s.N().SetValue(kChecked);
    host.length = "6";
  };
  cmdCreate_Click(host, chars);
  EXPECT_EQ(shownAtLoad, 1u) << "the saved selection is loaded once the user has read the message";
  ASSERT_EQ(host.box.calls.size(), 1u);
  EXPECT_EQ(host.box.calls[0].text, "使用する文字が指定されていません。以前の設定で生成します。");
  EXPECT_EQ(host.box.calls[0].style, mb::kOk);
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(host.result.size(), 6u);
  EXPECT_TRUE(AllIn(host.result, [](char c) { return c >= '0' && c <= '9'; })) << host.result;
  EXPECT_EQ(s.U().Value(), kCleared) << "the saved selection is used as it stands";
}

TEST_F(GeneratorTest, NothingEnabledAndNothingSavedFallsBackToTheDefaultSelection) {
  host.length = "8";
  cmdCreate_Click(host, chars);
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(host.box.calls.size(), 1u);
  EXPECT_EQ(s.M().Value(), kMixed);
  EXPECT_EQ(host.result.size(), 8u);
  EXPECT_TRUE(host.unsaved);
}

TEST_F(GeneratorTest, EveryRequestReplacesTheResultAndMarksItUnsaved) {
  s.L().SetValue(kChecked);
  host.length = "12";
  cmdCreate_Click(host, chars);
  const std::string first = host.result;
  host.unsaved = false;
  cmdCreate_Click(host, chars);
  EXPECT_EQ(host.result_writes, 2);
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(host.result.size(), 12u);
  EXPECT_NE(first, host.result) << "two 12-letter passwords in a row collide with probability 26^-12";
}

}  // namespace
}  // namespace glyphmint
