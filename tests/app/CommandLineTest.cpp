// The command line of the real program: the two answers every Linux program gives, and Qt's
// own options, which must have no effect.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <ostream>
#include <string>

#include "ProgramFixture.h"

namespace glyphmint {
namespace {

using test::StartTest;

struct AnswerCase {
  const char* name;
  QStringList arguments;
  bool help;  // else the version
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CommandLineAnswer : public StartTest, public ::testing::WithParamInterface<AnswerCase> {};

// Printed without a display (X11 asked for, none there) and while another instance runs, whose
// hand-over would otherwise end the start without a word.
TEST_P(CommandLineAnswer, PrintsOneTextAndEndsBeforeTheInstanceCheck) {
  auto running = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));

  QProcessEnvironment noDisplay;
  noDisplay.insert("QT_QPA_PLATFORM", "xcb");
  noDisplay.insert("DISPLAY", "");
  noDisplay.insert("WAYLAND_DISPLAY", "");
  auto answer = Start(CopyProgram(), runtime_.path(), noDisplay, GetParam().arguments);
  ASSERT_TRUE(WaitUntilFinished(*answer));
  EXPECT_EQ(answer->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(answer->exitCode(), 0);
  const std::string out = answer->readAllStandardOutput().toStdString();
  if (GetParam().help) {
    EXPECT_EQ(out.rfind("Usage: glyphmint [--help | --version]\n", 0), 0u) << out;
    EXPECT_NE(out.find("Every other argument is ignored."), std::string::npos) << out;
  } else {
    EXPECT_EQ(out, "Glyphmint " GLYPHMINT_PROJECT_VERSION "\n");
  }
  EXPECT_EQ(running->state(), QProcess::Running);
  Stop(*running);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CommandLineAnswer,
    ::testing::Values(AnswerCase{"Version", {"--version"}, false}, AnswerCase{"Help", {"--help"}, true},
                      AnswerCase{"FirstOfTwo", {"--help", "--version"}, true},
                      AnswerCase{"AfterOthers", {"-reverse", "x.txt", "--version"}, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

struct IgnoredCase {
  const char* name;
  QStringList arguments;
  const char* session;  // what the session manager's restart command passes on
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class IgnoredArguments : public StartTest, public ::testing::WithParamInterface<IgnoredCase> {};

// The window comes as without arguments, once: left to right, no style sheet, on the platform
// of the environment (offscreen, where X11 has no display), no test plugin loaded twice.
TEST_P(IgnoredArguments, LeaveTheWindowAsWithoutThem) {
  const QString styleSheet = workDir_.filePath("red.qss");
  {
    QFile file(styleSheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QWidget { color: red; }");
  }
  QStringList arguments = GetParam().arguments;
  arguments.replaceInStrings(QStringLiteral("STYLESHEET"), styleSheet);
  QProcessEnvironment env = ScriptedUser(QStringLiteral("close"));
  env.insert("DISPLAY", "");
  auto program = Start(CopyProgram(), runtime_.path(), env, arguments);
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(program->readAllStandardOutput().toStdString(),
            std::string("started direction=LTR stylesheet= platform=offscreen session=") + GetParam().session + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, IgnoredArguments,
    ::testing::Values(IgnoredCase{"Reverse", {"-reverse"}, ""}, IgnoredCase{"ReverseDoubleDash", {"--reverse"}, ""},
                      IgnoredCase{"StyleSheet", {"-stylesheet", "STYLESHEET"}, ""},
                      IgnoredCase{"StyleSheetJoined", {"-stylesheet=STYLESHEET"}, ""},
                      IgnoredCase{"Platform", {"-platform", "xcb"}, ""},
                      IgnoredCase{"PluginPath", {"-platformpluginpath", "/nonexistent", "-plugin", "glyphmint-test-user"}, ""},
                      IgnoredCase{"PlainWords", {"passwords.txt", "-", "--"}, ""},
                      IgnoredCase{"SessionWithoutId", {"-session"}, ""},
                      IgnoredCase{"Session", {"-reverse", "-session", "1a2b_3c"}, "1a2b"}),
    [](const ::testing::TestParamInfo<IgnoredCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace glyphmint
