// Started on X11 with no session bus named: the accessibility bridge, which the window's load
// reaches, makes the D-Bus library launch a bus of its own unless told not to; the real program
// leaves no process behind once it has ended.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "ProgramFixture.h"

namespace glyphmint::test {
namespace {

// The processes whose environment holds mark (whatever the program started, and what that
// started in turn, inherit it).
QList<qint64> ProcessesMarked(const QByteArray& mark) {
  QList<qint64> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
    if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(mark)) found << pid;
  }
  return found;
}

TEST_F(StartTest, WithoutSessionBusNoProcessOutlivesTheProgram) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs on an X server (xvfb-run)";
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty()) {
    GTEST_SKIP() << "without dbus-launch (dbus-x11) no bus can be launched, left behind or not";
  }
  const QByteArray mark = "GLYPHMINT_TEST_MARK=" + QFile::encodeName(workDir_.path());
  QProcessEnvironment env = ScriptedUser(QStringLiteral("close"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DBUS_SESSION_BUS_ADDRESS", "");  // removed
  env.insert("SESSION_MANAGER", "");
  env.insert("GLYPHMINT_TEST_MARK", workDir_.path());
  auto program = Start(CopyProgram(), runtime_.path(), env);
  EXPECT_TRUE(WaitForLine(*program, "started").startsWith("started")) << "no window";
  ASSERT_TRUE(WaitUntilFinished(*program));
  EXPECT_EQ(program->exitCode(), 0);
  // A launched bus daemon starts a moment after the program asks for it, and detaches.
  QTest::qWait(500);
  const QList<qint64> left = ProcessesMarked(mark);
  for (const qint64 pid : left) {
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    ADD_FAILURE() << "left behind: " << pid << ' ' << (name.open(QIODevice::ReadOnly) ? name.readAll().trimmed().constData() : "");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

}  // namespace
}  // namespace glyphmint::test
