// What the running program does to keep its secrets and to end cleanly, tested with copies of
// the real program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>

#include <functional>
#include <utility>

#include <QFile>
#include <QList>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "support/FakeMessageBox.h"
#include "ProgramFixture.h"
#include "app/ProcessSafety.h"
#include "app/QuitOnSignals.h"
#include "app/SecureRandomCheck.h"
#include "core/Messages.h"
#include "app/SettingsLocation.h"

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

// Runs check in a child of its own, so that this test process keeps its signal state, and
// returns the child's wait status.
int InChild(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = -1;
  return child > 0 && waitpid(child, &status, 0) == child ? status : -1;
}

bool EndedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

bool Blocked(int number) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, number) == 1;
}

void (*Disposition(int number))(int) {
  struct sigaction action {};
  sigaction(number, nullptr, &action);
  return action.sa_handler;
}

void StartWithNothingBlocked() {
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

// The quit signals are blocked except one found ignored, which stays so; SIGXFSZ is ignored
// while the object lives and as found afterwards; a forked child starts with what the program
// found; once the object is gone a signal no longer changes how the process ends.
TEST(QuitOnSignals, KeepsIgnoredSignalsAndGivesBackWhatItFound) {
  const int status = InChild([] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGXFSZ, SIG_DFL);
    StartWithNothingBlocked();
    int failures = 0;
    {
      QuitOnSignals quit;
      failures += !(Blocked(SIGTERM) && Blocked(SIGINT) && !Blocked(SIGHUP));
      failures += Disposition(SIGHUP) != SIG_IGN;
      failures += Disposition(SIGXFSZ) != SIG_IGN;
      failures += !EndedWith(InChild([] { return Blocked(SIGTERM) || Blocked(SIGINT) || Disposition(SIGXFSZ) != SIG_DFL; }), 0);
    }
    failures += Disposition(SIGXFSZ) != SIG_DFL;
    failures += Disposition(SIGHUP) != SIG_IGN;
    kill(getpid(), SIGTERM);
    return failures;
  });
  EXPECT_TRUE(EndedWith(status, 0)) << status;
}

// Before Watch() a signal ends the process by its default action, whatever thread the process
// is in the middle of.
TEST(QuitOnSignals, BeforeWatchASignalEndsTheProcessAsItsDefaultDoes) {
  const int status = InChild([] {
    StartWithNothingBlocked();
    QuitOnSignals quit;
    kill(getpid(), SIGTERM);
    for (int i = 0; i < 1000; ++i) usleep(10000);  // ended long before this
    return 0;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(SecureRandomAvailable, WithoutASourceSaysSoInAnErrorBox) {
  test::FakeMessageBox messages;
  EXPECT_TRUE(SecureRandomAvailable(messages, [] { return 0; }));
  EXPECT_TRUE(messages.calls.empty());

  EXPECT_FALSE(SecureRandomAvailable(messages, [] { return ENOSYS; }));
  ASSERT_EQ(messages.calls.size(), 1u);
  EXPECT_EQ(messages.calls[0].text, "安全な乱数の発生源を利用できません。\r\nプログラムを終了します。");
  EXPECT_EQ(messages.calls[0].style, mb::kOk | mb::kIconError);
  EXPECT_EQ(messages.calls[0].title, "Glyphmint");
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
  QProcessEnvironment env = ScriptedUser(QStringLiteral("see"));
  env.insert("LD_PRELOAD", QStringLiteral(NO_GETRANDOM_LIBRARY));
  env.insert("NO_GETRANDOM_ERRNO", QString::number(GetParam().error));
  env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
  auto first = Start(CopyProgram(), runtime_.path(), env);
  ASSERT_EQ(WaitForLine(*first, "box ").toStdString(),
            "box Glyphmint|" + QByteArray(msg::kNoSecureRandom).replace("\r\n", "\\n").toStdString());
  EXPECT_EQ(first->state(), QProcess::Running) << "ended without waiting for the message to be read";
  EXPECT_FALSE(QFile::exists(SettingsPath()));

  // The message box's own loop ends on a polite signal as on its OK button.
  ASSERT_EQ(kill(static_cast<pid_t>(first->processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*first));
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 1);
  EXPECT_FALSE(QFile::exists(SettingsPath()));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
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
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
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
  auto first = Start(CopyProgram(), runtime_.path(), ScriptedUser(QStringLiteral("wait")));
  ASSERT_TRUE(WaitForLine(*first, "started").startsWith("started"));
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
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, PoliteEnd,
                         ::testing::Values(PoliteSignal{"Terminate", SIGTERM}, PoliteSignal{"HangUp", SIGHUP},
                                           PoliteSignal{"Interrupt", SIGINT}),
                         [](const ::testing::TestParamInfo<PoliteSignal>& param) {
                           return std::string(param.param.name);
                         });

// The user's section of the settings file, as the unload writes it.
bool HoldsWrittenSettings(const QString& path) {
  QFile settings(path);
  if (!settings.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = settings.readAll();
  return text.contains("[" + LoginNameOf(geteuid()).toLocal8Bit() + "]") && text.contains("Length=8");
}

// A program whose own folder it may not write keeps its settings in the user's config folder
// (XDG_CONFIG_HOME), which it makes at the start with every missing level above it, each
// private to the user; a file where that folder should be leaves the settings unwritten and
// the file as it was. Run as an ordinary user, whom the folder's mode binds: root gives the
// folders to another user and starts the program as that user.
TEST_F(StartTest, TheConfigFolderIsMadeWithEveryMissingLevelPrivate) {
  constexpr uid_t kOtherUser = 65534;
  const QString program = CopyProgram();
  const bool asOtherUser = ::geteuid() == 0;
  const uid_t user = asOtherUser ? kOtherUser : ::geteuid();
  std::function<void()> asUser;
  if (asOtherUser) {
    for (const QString& folder : {home_.path(), cache_.path(), runtime_.path(), workDir_.path()}) {
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
    }
    asUser = [] {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
          ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
        ::_exit(125);
      }
    };
  }
  // The program's folder stays root's, or is made read-only for the user.
  ASSERT_EQ(::chmod(QFile::encodeName(programDir_.path()).constData(), asOtherUser ? 0755 : 0500), 0);
  const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(programDir_.path()).constData(), 0700); });
  const QByteArray section = "[" + LoginNameOf(user).toLocal8Bit() + "]";
  const auto run = [&](const QString& configHome) {
    QProcessEnvironment env = ScriptedUser(QStringLiteral("close"));
    env.insert("XDG_CONFIG_HOME", configHome);
    auto process = Start(program, runtime_.path(), env, {}, asUser);
    EXPECT_TRUE(WaitUntilFinished(*process));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
  };

  {
    SCOPED_TRACE("three levels missing above the program's folder");
    run(home_.filePath("a/b/c"));
    for (const char* level : {"a", "a/b", "a/b/c", "a/b/c/glyphmint"}) {
      struct stat info {};
      ASSERT_EQ(::lstat(QFile::encodeName(home_.filePath(level)).constData(), &info), 0) << level;
      EXPECT_TRUE(S_ISDIR(info.st_mode)) << level;
      EXPECT_EQ(info.st_mode & 07777, 0700u) << level;
      EXPECT_EQ(info.st_uid, user) << level;
    }
    QFile settings(home_.filePath("a/b/c/glyphmint/") + kSettingsName);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the close wrote no settings";
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains(section) && text.contains("Length=8")) << text.constData();
  }
  {
    SCOPED_TRACE("a file where the program's folder should be");
    const QString configHome = home_.filePath("config");
    ASSERT_TRUE(QDir().mkpath(configHome));
    QFile inTheWay(configHome + "/glyphmint");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    ASSERT_EQ(inTheWay.write("kept\n"), 5);
    inTheWay.close();
    run(configHome);
    ASSERT_TRUE(inTheWay.open(QIODevice::ReadOnly));
    EXPECT_EQ(inTheWay.readAll(), "kept\n");
    EXPECT_EQ(test::EveryEntryOf(configHome), QStringList{"glyphmint"});
    EXPECT_EQ(test::EveryEntryOf(programDir_.path()), QStringList{"Other Name"});
  }
}

class SignalDuringStart : public StartTest, public ::testing::WithParamInterface<int> {};

// Whenever the signal comes, the program either ends by it before it has made anything, or
// takes the orderly way out: the window unloads (writing the settings) and the status is 0.
// Either way no lock or socket is left.
TEST_P(SignalDuringStart, EndsByItOrInOrderWithoutLeavingLockOrSocket) {
  auto program = Start(CopyProgram(), runtime_.path());
  // The delay is the point of the test: each one lands in another moment of the start.
  ::usleep(static_cast<useconds_t>(GetParam()) * 1000);
  ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
  const bool orderly = program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0;
  const bool bySignal = program->exitStatus() == QProcess::CrashExit ||
                        (program->exitStatus() == QProcess::NormalExit && program->exitCode() == 128 + SIGTERM);
  EXPECT_TRUE(orderly || bySignal) << "exit code " << program->exitCode();
  EXPECT_EQ(QFile::exists(SettingsPath()), orderly);
  if (orderly) {
    EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
  }
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, SignalDuringStart, ::testing::Values(0, 3, 6, 10, 15, 20, 30, 50, 100));

// Signals that keep coming while the program ends do not change how it ends.
TEST_F(StartTest, StormOfSignalsAtTheEndKeepsTheOrderlyEnd) {
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(QStringLiteral("wait")));
  ASSERT_TRUE(WaitForLine(*program, "started").startsWith("started"));
  const auto pid = static_cast<pid_t>(program->processId());
  for (int i = 0; i < 100000 && !program->waitForFinished(0); ++i) kill(pid, SIGTERM);
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

// The signal mask of /proc/PID/status that is named by field ("SigIgn:", ...); 0 when unread.
quint64 SignalMask(qint64 pid, const QByteArray& field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
  }
  return 0;
}

// As under nohup: SIGHUP ignored when the program starts stays ignored, and the program goes on
// serving; SIGTERM still ends it in order.
TEST_F(StartTest, SignalIgnoredAtTheStartStaysIgnored) {
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(QStringLiteral("wait")), {},
                       [] { ::signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(WaitForLine(*program, "started").startsWith("started"));
  const auto pid = static_cast<pid_t>(program->processId());
  EXPECT_NE(SignalMask(pid, "SigIgn:") & (1ULL << (SIGHUP - 1)), 0u) << "SIGHUP is no longer ignored";
  ASSERT_EQ(kill(pid, SIGHUP), 0);

  // A second start is served by the first, which therefore still runs after the signal.
  auto second = Start(CopyProgram(), runtime_.path());
  ASSERT_TRUE(WaitUntilFinished(*second));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(program->state(), QProcess::Running);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
}

// 中止 on the disk-full box (its first button, which Enter presses) ends the program at once but
// in order: the settings written as a close writes them, the lock and the socket taken away,
// and no close question about the password that was not saved, since the user chose to end.
TEST_F(StartTest, AbortOnTheDiskErrorBoxEndsInOrder) {
  const QString steps = QStringLiteral("click:cmdCreate;click:cmdSave;file:/dev/full;answer:中止");
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(steps));
  QList<QByteArray> lines;
  WaitForLine(*program, "(none)", &lines);
  ASSERT_TRUE(WaitUntilFinished(*program)) << lines.join('\n').constData();
  ASSERT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program->exitCode(), 1);
  QList<QByteArray> boxes;
  for (const QByteArray& line : lines) {
    if (line.startsWith("box ")) boxes.append(line);
  }
  ASSERT_EQ(boxes.size(), 1) << lines.join('\n').constData();
  EXPECT_EQ(boxes[0].toStdString(), "box ディスク エラー|ディスクがいっぱいです。処理を続けますか ?");
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

// A password file that has already reached the file-size limit refuses the append (EFBIG)
// like any write the system refuses: the warning box for a failure outside the table, the
// password stays unsaved (the close question comes), and the program ends as usual. The limit
// is set in the child as a shell's `ulimit -f` would, with SIGXFSZ at its default action
// whatever this test process has.
TEST_F(StartTest, WritePastTheFileSizeLimitIsARefusedWrite) {
  const QString passwords = workDir_.filePath("passwords.txt");
  const QByteArray before(8192, 'x');
  {
    QFile file(passwords);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(before), before.size());
  }
  const QString steps = "click:cmdCreate;click:cmdSave;file:" + passwords + ";answer:キャンセル;close;answer:OK";
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(steps), {}, [] {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  QList<QByteArray> lines;
  WaitForLine(*program, "(none)", &lines);
  ASSERT_TRUE(WaitUntilFinished(*program)) << lines.join('\n').constData();
  ASSERT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program->exitCode(), 0);

  QList<QByteArray> boxes;
  for (const QByteArray& line : lines) {
    if (line.startsWith("box ")) boxes.append(line);
  }
  ASSERT_EQ(boxes.size(), 2) << lines.join('\n').constData();
  const QByteArray description = QString::fromLocal8Bit(std::strerror(EFBIG)).toUtf8();
  EXPECT_TRUE(boxes[0].startsWith("box ディスク エラー|予期しないエラー(")) << boxes[0].constData();
  EXPECT_TRUE(boxes[0].contains("\\n" + description + "\\n")) << boxes[0].constData();
  EXPECT_EQ(boxes[1].toStdString(), "box Glyphmint|作成したパスワードを保存していません。\\n終了しますか?");

  QFile file(passwords);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

// Qt's file dialog would keep the folders it visited, the last one and its sidebar's places in
// QtProject.conf under the user's config folder, and read them back the next time. A save
// through the program's dialog leaves nothing under HOME, and a QtProject.conf that another
// program left there is neither read nor changed.
TEST_F(StartTest, ASaveThroughTheDialogLeavesNoRecordUnderHome) {
  for (const bool qtSettingsThere : {false, true}) {
    SCOPED_TRACE(qtSettingsThere ? "with another program's QtProject.conf" : "in an empty home");
    const QString home = workDir_.filePath(qtSettingsThere ? "home-with" : "home-without");
    // A folder that the earlier program's dialog visited: Qt shows only places that exist.
    const QString secret = workDir_.filePath("secret");
    for (const QString& folder : {home, secret}) ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    const QByteArray earlier = "[FileDialog]\nhistory=" + secretUrl + "\nlastVisited=" + secretUrl +
                               "\nshortcuts=" + secretUrl + "\nviewMode=List\n";
    const QString qtSettings = home + "/.config/QtProject.conf";
    if (qtSettingsThere) {
      ASSERT_TRUE(QDir().mkpath(home + "/.config"));
      QFile f(qtSettings);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(earlier);
    }
    const QString passwords = workDir_.filePath(qtSettingsThere ? "with.txt" : "without.txt");
    QProcessEnvironment env = ScriptedUser("click:cmdCreate;click:cmdSave;file:" + passwords + ";close");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_STATE_HOME", home + "/.local/state");
    auto program = Start(CopyProgram(), runtime_.path(), env);
    QList<QByteArray> lines;
    WaitForLine(*program, "(none)", &lines);
    ASSERT_TRUE(WaitUntilFinished(*program));
    EXPECT_EQ(program->exitCode(), 0);
    const QByteArray shown = lines.join('\n');
    ASSERT_TRUE(shown.contains("dialog view ")) << "no save dialog came: " << shown.constData();
    EXPECT_FALSE(shown.contains(QFile::encodeName(secret))) << shown.constData();
    EXPECT_TRUE(shown.contains("dialog view detail")) << "Qt's own default, not the earlier list view";
    EXPECT_GT(QFileInfo(passwords).size(), 0) << "the save went through";

    QStringList left;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) left.append(QDir(home).relativeFilePath(it.next()));
    left.sort();
    EXPECT_EQ(left.join(", ").toStdString(), qtSettingsThere ? ".config, .config/QtProject.conf" : "");
    if (qtSettingsThere) {
      QFile f(qtSettings);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll().toStdString(), earlier.toStdString()) << "another program's settings were changed";
    }
  }
}

// Started with standard error in a pipe whose reader has gone (a launcher's log or a pager
// that has ended), the program lives on when Qt writes a warning there: the offscreen platform
// writes one for every message box, here the close question. The write fails with EPIPE
// instead of ending the program by SIGPIPE, and the user's answer ends it as usual.
TEST_F(StartTest, StandardErrorWithoutReaderEndsNothing) {
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(QStringLiteral("click:cmdCreate;close;answer:OK")),
                       {}, [] {
                         ::signal(SIGPIPE, SIG_DFL);
                         int ends[2];
                         if (::pipe(ends) != 0) ::_exit(125);
                         ::dup2(ends[1], STDERR_FILENO);
                         ::close(ends[0]);
                         ::close(ends[1]);
                       });
  QList<QByteArray> lines;
  WaitForLine(*program, "(none)", &lines);
  ASSERT_TRUE(WaitUntilFinished(*program)) << lines.join('\n').constData();
  ASSERT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(lines.contains("box Glyphmint|作成したパスワードを保存していません。\\n終了しますか?"))
      << lines.join('\n').constData();
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
  EXPECT_EQ(test::EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
}

// Image format plugins are loaded when an image needs one (the about box's scalable icon), not
// by the window's start and first paint.
TEST_F(StartTest, DrawnWindowHasLoadedNoImageFormatPlugin) {
  auto program = Start(CopyProgram(), runtime_.path(), ScriptedUser(QStringLiteral("wait")));
  ASSERT_TRUE(WaitForLine(*program, "started").startsWith("started"));
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
  if (!maps.open(QIODevice::ReadOnly)) {
    Stop(*program);
    GTEST_SKIP() << "the maps of the program (not dumpable) cannot be read by this user";
  }
  const QByteArray mapped = maps.readAll();
  ASSERT_TRUE(mapped.contains("libQt6Widgets")) << "not the maps of the program";
  for (const QByteArray& line : mapped.split('\n')) EXPECT_FALSE(line.contains("/imageformats/")) << line.constData();
  Stop(*program);
}

// Started without standard input, output and error, the program gives them /dev/null before
// it opens anything, so that no warning can be written into its lock, socket or settings.
TEST_F(StartTest, StartedWithoutStandardStreamsGivesThemDevNull) {
  auto program = Start(CopyProgram(), runtime_.path(), {}, {}, [] {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
  });
  ASSERT_TRUE(WaitUntilListening(runtime_.path()));
  for (int fd = 0; fd <= 2; ++fd) {
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(program->processId()).arg(fd));
    if (target.isEmpty() && fd == 0) {
      Stop(*program);
      GTEST_SKIP() << "the descriptors of the program (not dumpable) cannot be read by this user";
    }
    EXPECT_EQ(target.toStdString(), "/dev/null") << "descriptor " << fd;
  }
  ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(HoldsWrittenSettings(SettingsPath()));
}

// With no thread to be had (a limit of one process for the user: a fork bomb's guard, a crowded
// service account), Qt's threads would not start: on X11 the start would wait for its D-Bus
// thread for ever, holding the guard, and every later start would hand over to a window that
// never comes. It says so in one line and ends with status 1 before it makes anything. Root is
// not bound by the limit: there the program runs as a user id that nothing else runs as.
TEST_F(StartTest, WithoutAThreadToSpareTheStartSaysSoAndMakesNothing) {
  constexpr uid_t kLoneUser = 61357;
  const bool asLoneUser = ::geteuid() == 0;
  const QString program = CopyProgram();
  if (asLoneUser) {
    for (const QString& path : {programDir_.path(), home_.path(), cache_.path(), runtime_.path(), program, workDir_.path()}) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kLoneUser, kLoneUser), 0);
    }
  }
  // The leak checker of a sanitizer build ends the process with a thread of its own, which the
  // limit does not let it start either.
  QProcessEnvironment env;
  env.insert("LSAN_OPTIONS", qEnvironmentVariable("LSAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
  const QByteArray errors = QFile::encodeName(workDir_.filePath("stderr"));
  auto first = Start(program, runtime_.path(), env, {}, [errors, asLoneUser] {
    const int fd = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
    if (asLoneUser && (::setgroups(0, nullptr) != 0 || ::setresgid(kLoneUser, kLoneUser, kLoneUser) != 0 ||
                       ::setresuid(kLoneUser, kLoneUser, kLoneUser) != 0)) {
      ::_exit(125);
    }
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(125);
  });
  ASSERT_TRUE(WaitUntilFinished(*first)) << "the start runs on";
  EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->exitCode(), 1);
  QFile file(QFile::decodeName(errors));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(lines.count("glyphmint: no thread can be started: the limit of processes is 1 (ulimit -u)"), 1)
      << lines.join('\n').constData();
  for (const QString& folder : {runtime_.path(), cache_.path(), home_.path()}) {
    EXPECT_EQ(test::EveryEntryOf(folder), QStringList()) << folder.toStdString();
  }
}

// Starts that cannot show a window: each says why in one line on standard error and ends with
// status 1, having made nothing (no lock, socket or folder).
struct RefusedStart {
  const char* name;
  QList<std::pair<const char*, const char*>> env;  // an empty value removes the variable
  rlim_t descriptors;                              // the limit of open descriptors; 0 to leave it
  const char* line;
};

void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class StartRefused : public StartTest, public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(StartRefused, SaysWhyInOneLineEndsWithStatusOneAndMakesNothing) {
  const RefusedStart& c = GetParam();
  QProcessEnvironment env;
  for (const auto& [name, value] : c.env) env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
  const QByteArray errors = QFile::encodeName(workDir_.filePath("stderr"));
  const rlim_t descriptors = c.descriptors;
  auto program = Start(CopyProgram(), runtime_.path(), env, {}, [errors, descriptors] {
    const int fd = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
    const rlimit limit{descriptors, descriptors};
    if (descriptors != 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
  });
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 1);
  QFile file(QFile::decodeName(errors));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_EQ(lines.count(QByteArray(c.line)), 1) << "standard error: " << lines.join('\n').constData();
  for (const QString& folder : {runtime_.path(), cache_.path(), home_.path(), programDir_.path()}) {
    EXPECT_EQ(test::EveryEntryOf(folder), folder == programDir_.path() ? QStringList{"Other Name"} : QStringList())
        << folder.toStdString();
  }
}

constexpr const char* kNoDisplay = "glyphmint: there is no display to show the window on";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefused,
    ::testing::Values(
        // An ssh shell or a service: nothing names a display.
        RefusedStart{"NoDisplay", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 0, kNoDisplay},
        // A display named whose server is not there (Qt's own abort otherwise).
        RefusedStart{"DisplayWithoutServer",
                     {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", ""}},
                     0,
                     kNoDisplay},
        RefusedStart{"X11ChosenWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}, 0, kNoDisplay},
        // ulimit -n 8 to 16, where GLib would abort once the guard's folders are made.
        RefusedStart{"EightDescriptors", {}, 8, "glyphmint: too few open files allowed: the limit is 8, the program needs 64 (ulimit -n)"},
        RefusedStart{"SixteenDescriptors", {}, 16, "glyphmint: too few open files allowed: the limit is 16, the program needs 64 (ulimit -n)"}),
    [](const ::testing::TestParamInfo<RefusedStart>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace glyphmint
