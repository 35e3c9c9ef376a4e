// What the running program does to keep its secrets and to end cleanly, tested with copies of
// the real program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <ostream>

#include "support/FakeMessageBox.h"
#include "ProgramFixture.h"
#include "app/ProcessSafety.h"
#include "app/StartupValues.h"
#include "core/AppInfo.h"

namespace glyphmint {
namespace {

using test::kProcessTimeoutMs;
using test::StartTest;

QString LimitLine(qint64 pid, const char* name) {
  QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
  if (!limits.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : limits.readAll().split('\n')) {
    if (line.startsWith(name)) return QString::fromLatin1(line.simplified());
  }
  return {};
}

TEST_F(StartTest, RunningInstanceWritesNoCoreFile) {
  auto first = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  EXPECT_EQ(LimitLine(first->processId(), "Max core file size").toStdString(), "Max core file size 0 0 bytes");
  Stop(*first);
}

TEST(KeepMemoryPrivate, SwitchesCoreFilesAndDumpingOff) {
  // In a child of its own, so that this test process stays as it was.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KeepMemoryPrivate();
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    _exit(core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SecureRandomAvailable, WithoutASourceSaysSoInAnErrorBox) {
  test::FakeMessageBox messages;
  EXPECT_TRUE(SecureRandomAvailable(messages, [] { return 0; }));
  EXPECT_TRUE(messages.calls.empty());

  EXPECT_FALSE(SecureRandomAvailable(messages, [] { return ENOSYS; }));
  ASSERT_EQ(messages.calls.size(), 1u);
  EXPECT_EQ(messages.calls[0].text, "安全な乱数の発生源を利用できません。\r\nプログラムを終了します。");
  EXPECT_EQ(messages.calls[0].style, mb::kOk | mb::kIconError);
  EXPECT_EQ(messages.calls[0].title, kAppTitle);
}

struct RandomFailure {
  const char* name;
  int error;
};

void PrintTo(const RandomFailure& f, std::ostream* os) { *os << f.name; }

class NoSecureRandom : public StartTest, public ::testing::WithParamInterface<RandomFailure> {};

// The program stops at its message (the settings file never read, no window of its own) and,
// once the message is done with, ends without leaving its lock or socket behind.
TEST_P(NoSecureRandom, StopsAtTheMessageAndEndsCleanly) {
  QProcessEnvironment env;
  env.insert("LD_PRELOAD", QStringLiteral(NO_GETRANDOM_LIBRARY));
  env.insert("NO_GETRANDOM_ERRNO", QString::number(GetParam().error));
  env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
  auto first = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  QTest::qWait(500);
  EXPECT_EQ(first->state(), QProcess::Running) << "ended without waiting for the message to be read";
  EXPECT_FALSE(QFile::exists(SettingsPath()));

  // The message box's own loop ends on a polite signal as on its OK button.
  ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*first));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 1);
  EXPECT_FALSE(QFile::exists(SettingsPath()));
  EXPECT_TRUE(QDir(runtime_.path()).isEmpty()) << QDir(runtime_.path()).entryList().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Errors, NoSecureRandom,
                         ::testing::Values(RandomFailure{"NoSuchCall", ENOSYS}, RandomFailure{"Filtered", EPERM}),
                         [](const ::testing::TestParamInfo<RandomFailure>& param) {
                           return std::string(param.param.name);
                         });

// A file-size limit lowered on the running program (prlimit) below what the save needs: the
// save fails and the old settings stay, but the program still ends as asked, with status 0 and
// no lock, socket or temporary file left.
TEST_F(StartTest, AFileSizeLimitFailsTheSaveButNotTheEnd) {
  const QByteArray before = "[other]\r\nLength=9\r\n";
  WriteSettingsFile(before);
  auto first = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  const rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
  ASSERT_EQ(prlimit(static_cast<pid_t>(first->processId()), RLIMIT_FSIZE, &limit, nullptr), 0);

  ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*first));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
  QFile settings(SettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), before);
  EXPECT_TRUE(QDir(runtime_.path()).isEmpty()) << QDir(runtime_.path()).entryList().join(u' ').toStdString();
  EXPECT_EQ(QDir(programDir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"Other Name", kSettingsName}));
}

struct PoliteSignal {
  const char* name;
  int number;
};

void PrintTo(const PoliteSignal& s, std::ostream* os) { *os << s.name; }

class PoliteEnd : public StartTest, public ::testing::WithParamInterface<PoliteSignal> {};

TEST_P(PoliteEnd, WritesTheSettingsAndLeavesNoLockOrSocket) {
  auto first = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  QTest::qWait(500);
  ASSERT_FALSE(QFile::exists(SettingsPath()));

  ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), GetParam().number), 0);
  ASSERT_TRUE(WaitUntilFinished(*first));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 0);
  QFile settings(SettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the settings were not written";
  const QByteArray text = settings.readAll();
  const QByteArray section = "[" + LoginNameOf(geteuid()).toLocal8Bit() + "]";
  EXPECT_TRUE(text.contains(section) && text.contains("Length=8")) << text.constData();
  EXPECT_TRUE(QDir(runtime_.path()).isEmpty()) << QDir(runtime_.path()).entryList().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, PoliteEnd,
                         ::testing::Values(PoliteSignal{"Terminate", SIGTERM}, PoliteSignal{"HangUp", SIGHUP},
                                           PoliteSignal{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<PoliteSignal>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace glyphmint
