// What the real program does when the desktop session is saved or ends (X11 session
// management): on an X server of the test's own, against a small session manager, with the
// user's part played by the test plugin, which presses Create, answers the close question and
// presses Exit.
#include <signal.h>

#include <QFile>
#include <QRegularExpression>
#include <QProcessEnvironment>

#include "ProgramFixture.h"
#include "app/SettingsLocation.h"
#include "TestSessionManager.h"

namespace glyphmint::test {
namespace {

const QString kQuestion = QStringLiteral("box Glyphmint|作成したパスワードを保存していません。\\n終了しますか?");

class SessionTest : public StartTest {
 protected:
  void SetUp() override {
    StartTest::SetUp();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs on an X server (xvfb-run)";
    ASSERT_FALSE(sm_.Address().isEmpty()) << sm_.Error().toStdString();
    WriteSettingsFile("[" + glyphmint::LoginNameOf(geteuid()).toLocal8Bit() + "]\r\nWindow=Normal\r\nLength=9\r\n");
  }

  // The program on X11 in this session, with a password made and not saved unless told
  // otherwise; then the user takes the steps (see TestUserPlugin.cpp), where "await:close"
  // waits for PressExit().
  std::unique_ptr<QProcess> StartInSession(const QString& steps, bool unsaved = true) {
    QProcessEnvironment env = ScriptedUser((unsaved ? QStringLiteral("click:cmdCreate;") : QString()) + steps);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("SESSION_MANAGER", sm_.Address());
    env.insert("ICEAUTHORITY", workDir_.filePath("no-iceauthority"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    auto program = Start(CopyProgram(), runtime_.path(), env);
    program_ = program.get();
    const auto ready = [&] {
      const QStringList log = Log();
      return unsaved ? log.contains("clicked cmdCreate") : log.filter(QRegularExpression("^started ")).size() == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sm_.registered && ready(); }, kProcessTimeoutMs))
        << "the program did not join the session and show its window";
    return program;
  }

  // What the user has seen so far, one line each.
  QStringList Log() {
    while (program_ != nullptr && program_->canReadLine()) lines_ << QString::fromUtf8(program_->readLine()).trimmed();
    return lines_;
  }
  int Questions() {
    int n = 0;
    for (const QString& line : Log()) {
      if (line.startsWith(QLatin1String("box "))) {
        EXPECT_EQ(line, kQuestion);
        ++n;
      }
    }
    return n;
  }

  // The program ended by itself, status 0, with the settings written, no lock or socket left
  // behind and its session connection closed (where there still was one).
  void ExpectOrderlyEnd(QProcess& program, bool connected = true) {
    ASSERT_TRUE(WaitUntilFinished(program)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile settings(SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("Length=9\r\n") && text.contains("Upper=On\r\n")) << "settings not written: " << text.constData();
    EXPECT_EQ(EveryEntryOf(runtime_.path()), QStringList()) << "a lock or socket was left behind";
    if (connected) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return sm_.connectionClosed; }, kProcessTimeoutMs));
    }
  }

  TestSessionManager sm_;
  QProcess* program_ = nullptr;  // the one StartInSession started
  QStringList lines_;
};

struct SessionCase {
  const char* name;
  Interact style;
  bool shutdown;             // a logout; else a checkpoint
  const char* steps;         // the user's after Create: answers to the close question, Exit
  std::vector<bool> interactDone;  // what the program said when done asking: cancel the logout?
  bool dies;                 // the session manager then tells the program to die
  // What the program reports of its save: not done for a logout that it cancelled (the
  // protocol lets a client give up its save once it cancels) and for one that would lose the
  // unsaved password without a word; every other save is done.
  bool saved;
  int questions;             // close questions up to the program's end
  bool unsaved = true;       // a password made and not saved when the session is saved
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SessionSave : public SessionTest, public ::testing::WithParamInterface<SessionCase> {};

// After the session's save the program either is told to die, and ends without asking
// again, or goes on with its password still unsaved, so that the user's Exit asks once more.
TEST_P(SessionSave, AsksWhereAllowedAndKeepsTheUnsavedPasswordUntilTheEnd) {
  const SessionCase& c = GetParam();
  auto program = StartInSession(QString::fromUtf8(c.steps), c.unsaved);
  sm_.SaveYourself(c.shutdown, c.style);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{c.saved});
  EXPECT_EQ(sm_.interactDone, c.interactDone);
  EXPECT_EQ(sm_.shutdownCancelledSent, c.interactDone == std::vector<bool>{true});
  EXPECT_EQ(sm_.interactRequests, static_cast<int>(c.interactDone.size()));
  EXPECT_EQ(sm_.dieSent, c.dies);
  if (!c.shutdown) {
    // A checkpoint writes the settings while the program goes on.
    QFile settings(SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("Upper=On\r\n")) << "the checkpoint wrote no settings";
  }
  if (!c.dies) {
    EXPECT_EQ(program->state(), QProcess::Running);
    PressExit();
  }
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), c.questions);
}

INSTANTIATE_TEST_SUITE_P(
    Xsmp, SessionSave,
    ::testing::Values(SessionCase{"LogoutAnsweredOk", Interact::Any, true, "answer:OK", {false}, true, true, 1},
                      SessionCase{"LogoutCancelledThenExit", Interact::Any, true,
                                  "answer:キャンセル;await:close;close;answer:OK", {true}, false, false, 2},
                      // Not allowed to ask: the save fails, so that the manager can tell the user.
                      SessionCase{"LogoutWithoutAsking", Interact::None, true, "wait", {}, true, false, 0},
                      SessionCase{"LogoutWithoutAskingNothingUnsaved", Interact::None, true, "wait", {}, true, true, 0,
                                  false},
                      // Nothing to lose: the program does not even ask to interact.
                      SessionCase{"LogoutWithNothingUnsaved", Interact::Any, true, "wait", {}, true, true, 0, false},
                      // An unsaved password is an error the user is told of where errors may be.
                      SessionCase{"LogoutAskingOnlyOfErrors", Interact::Errors, true, "answer:OK", {false}, true, true, 1},
                      SessionCase{"LogoutAskingOnlyOfErrorsCancelledThenExit", Interact::Errors, true,
                                  "answer:キャンセル;await:close;close;answer:OK", {true}, false, false, 2},
                      // A checkpoint quits nothing and asks nothing; the later Exit still asks.
                      SessionCase{"CheckpointThenExit", Interact::Any, false, "await:close;close;answer:OK", {}, false,
                                  true, 1},
                      SessionCase{"CheckpointWithoutAskingThenExit", Interact::None, false,
                                  "await:close;close;answer:OK", {}, false, true, 1}),
    [](const ::testing::TestParamInfo<SessionCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace glyphmint::test

namespace glyphmint::test {
namespace {

// A logout while the close question is already on the screen (the user pressed Exit, then
// logged out) does not end the program behind the question's back: it is cancelled, and the
// open question still decides.
TEST_F(SessionTest, ALogoutDuringTheQuestionIsCancelled) {
  auto program = StartInSession(QStringLiteral("await:close;close"));
  PressExit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_EQ(sm_.interactDone, std::vector<bool>{true});
  EXPECT_FALSE(sm_.dieSent);
  ASSERT_FALSE(program->waitForFinished(300)) << "the program ended during its question";
  EXPECT_EQ(Questions(), 1);
  ASSERT_GT(program->processId(), 0);
  ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  ExpectOrderlyEnd(*program);
}

// A second save request while the logout's question is open waits for the user's answer and
// gets the same one: the logout goes on after an OK, and the question comes once.
TEST_F(SessionTest, ASecondLogoutRequestWaitsForTheAnswerToTheFirst) {
  auto program = StartInSession(QStringLiteral("see;await:second;answer:OK;wait"));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.SaveYourself(true, Interact::Any);
  // The request reaches the program while its question is still open.
  QTest::qWait(300);
  EXPECT_TRUE(sm_.saveDone.empty()) << "answered before the user did";
  GoAhead(QStringLiteral("second"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  // libSM's manager side keeps one save per client and drops the second answer; what it got
  // is the first's, with the logout going on.
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{true});
  EXPECT_EQ(sm_.interactDone, std::vector<bool>{false}) << "the logout was cancelled";
  EXPECT_FALSE(sm_.shutdownCancelledSent);
  EXPECT_TRUE(sm_.dieSent);
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

// A second save request while the program waits for leave to ask is not answered as done
// behind the user's back: it waits, the question comes once it may, and the logout goes on
// after the user's OK.
TEST_F(SessionTest, ASecondLogoutRequestWaitsWhileTheProgramWaitsToAsk) {
  auto program = StartInSession(QStringLiteral("answer:OK;wait"));
  sm_.grantsInteraction = false;
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sm_.interactRequests == 1; }, kProcessTimeoutMs)) << "no request to ask";
  sm_.SaveYourself(true, Interact::Any);
  // The request reaches the program while it waits.
  QTest::qWait(300);
  EXPECT_TRUE(sm_.saveDone.empty()) << "answered before the user was asked";
  EXPECT_FALSE(sm_.dieSent);
  sm_.GrantInteraction();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{true});
  EXPECT_EQ(sm_.interactDone, std::vector<bool>{false});
  EXPECT_TRUE(sm_.dieSent);
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

// A session manager that does not wait for the answer and tells the program to die while its
// question is open ends it as SIGTERM would: in order, with the settings written.
TEST_F(SessionTest, ADieDuringTheQuestionEndsInOrder) {
  auto program = StartInSession(QStringLiteral("wait"));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.Die();
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

// A session manager that goes away while the close question is on the screen ends neither
// the program nor the question (libICE's own handler would end the process at once, leaving
// the lock and socket behind and the settings unwritten); a later end is an orderly one.
TEST_F(SessionTest, ASessionManagerThatVanishesLeavesTheProgramRunning) {
  auto program = StartInSession(QStringLiteral("wait"));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.Vanish();
  ASSERT_FALSE(program->waitForFinished(500)) << "the program ended with the session manager";
  // processId() is 0 once the program has ended, and kill(0) would reach this test.
  ASSERT_GT(program->processId(), 0);
  ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  ExpectOrderlyEnd(*program, false);
}

// A logout that the session manager calls off while the close question is on the screen
// leaves the question to the user, whose OK then ends nothing: the password stays unsaved,
// so that a later Exit asks again.
TEST_F(SessionTest, ALogoutCalledOffDuringTheQuestionKeepsThePasswordUnsaved) {
  auto program = StartInSession(QStringLiteral("await:answer;answer:OK;await:close;close;await:answer;answer:OK"));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.ShutdownCancelled();
  GoAhead("answer");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_FALSE(sm_.dieSent);
  ASSERT_FALSE(program->waitForFinished(300)) << "the program ended after a logout that was called off";
  PressExit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 2; }, kProcessTimeoutMs)) << "Exit did not ask";
  GoAhead("answer");
  ExpectOrderlyEnd(*program);
}

// A logout while the about box is open asks over it; OK lets the session end the program in
// order, the about box closed with it.
TEST_F(SessionTest, ALogoutWhileTheAboutBoxIsOpenAsksAndEndsInOrder) {
  auto program = StartInSession(QStringLiteral("click:cmdAbout;answer:OK"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains(QStringLiteral("modal glyphmint::frmAbout")); },
                              kProcessTimeoutMs));
  sm_.SaveYourself(true, Interact::Any);
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{true});
  EXPECT_TRUE(sm_.dieSent);
  EXPECT_EQ(Questions(), 1);
}

// A logout while a failed save's error box is open (the password file's disk is full) asks
// over it; OK lets the session end the program in order, with the password not saved.
TEST_F(SessionTest, ALogoutDuringASaveErrorAsksAndEndsInOrder) {
  auto program = StartInSession(QStringLiteral("click:cmdSave;file:/dev/full;await:answer;answer:OK"));
  const QString diskFull = QStringLiteral("box ディスク エラー|ディスクがいっぱいです。処理を続けますか ?");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains(diskFull); }, kProcessTimeoutMs)) << Log().join(u';').toStdString();
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains(kQuestion); }, kProcessTimeoutMs)) << Log().join(u';').toStdString();
  GoAhead("answer");
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{true});
  EXPECT_TRUE(sm_.dieSent);
  EXPECT_EQ(Log().count(kQuestion), 1);
}

}  // namespace
}  // namespace glyphmint::test

namespace glyphmint::test {
namespace {

// The session's end while a second save request waits behind the open question of the first:
// a Die from the session manager or a SIGTERM ends the program in order, the waiting request
// starts no save of its own on the way out, and the settings are written. (A save started then
// asks libSM for leave to ask once more, whose record the end leaks: the sanitizer's build
// fails the program's exit for it.)
class SessionEnd : public SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SessionEnd, AnEndWhileASecondRequestWaitsAsksNothingMore) {
  auto program = StartInSession(QStringLiteral("wait"));
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.SaveYourself(true, Interact::Any);
  // The request reaches the program while its question is still open.
  QTest::qWait(300);
  if (GetParam()) {
    ASSERT_GT(program->processId(), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(program->processId()), SIGTERM), 0);
  } else {
    sm_.Die();
  }
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
  return std::string(param.param ? "BySigterm" : "ByDie");
});

}  // namespace
}  // namespace glyphmint::test

namespace glyphmint::test {
namespace {

// A logout while the save dialog is open asks over it. Cancel calls the logout off and leaves
// the dialog to the user, whose save then goes through, so that the later Exit asks nothing.
// OK lets the session end the program in order, the dialog closed with it and nothing saved.
class SaveDialogLogout : public SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveDialogLogout, AsksOverTheDialog) {
  const bool ok = GetParam();
  const QString passwords = workDir_.filePath(QStringLiteral("passwords.txt"));
  auto program = StartInSession(ok ? QStringLiteral("click:cmdSave;answer:OK;wait")
                                   : "click:cmdSave;answer:キャンセル;file:" + passwords + ";close");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains(QStringLiteral("modal QFileDialog")); }, kProcessTimeoutMs))
      << Log().join(u';').toStdString();
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_EQ(sm_.interactDone, std::vector<bool>{!ok});
  EXPECT_EQ(sm_.dieSent, ok);
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(QFile::exists(passwords), !ok);
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveDialogLogout, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Ok" : "Cancel");
                         });

}  // namespace
}  // namespace glyphmint::test

namespace glyphmint::test {
namespace {

// A logout that may not ask, while the close question is on the screen (the user pressed Exit,
// then logged out): the password is still unsaved, so the save is answered as failed, never as
// done; the open question still decides.
TEST_F(SessionTest, ALogoutThatMayNotAskDuringTheQuestionFails) {
  auto program = StartInSession(QStringLiteral("await:close;close;await:answer;answer:OK"));
  PressExit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  sm_.SaveYourself(true, Interact::None);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sm_.saveDone.empty(); }, kProcessTimeoutMs)) << "no SaveYourselfDone";
  EXPECT_EQ(sm_.saveDone, std::vector<bool>{false});
  GoAhead(QStringLiteral("answer"));
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

}  // namespace
}  // namespace glyphmint::test

namespace glyphmint::test {
namespace {

// The user's Exit while the program waits for leave to ask for a logout: the close question
// comes once, and its OK ends the program in order (the window it closes is gone when the
// wait ends, and nothing is left to ask).
TEST_F(SessionTest, AnExitWhileTheProgramWaitsToAskAsksOnce) {
  auto program = StartInSession(QStringLiteral("await:close;close;await:answer;answer:OK;wait"));
  sm_.grantsInteraction = false;
  sm_.SaveYourself(true, Interact::Any);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sm_.interactRequests == 1; }, kProcessTimeoutMs)) << "no request to ask";
  PressExit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Questions() == 1; }, kProcessTimeoutMs));
  // The leave comes while the close question is still open, and the user then answers it.
  sm_.GrantInteraction();
  QTest::qWait(200);
  GoAhead(QStringLiteral("answer"));
  ExpectOrderlyEnd(*program);
  EXPECT_EQ(Questions(), 1);
}

}  // namespace
}  // namespace glyphmint::test
