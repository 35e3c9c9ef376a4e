#include "passwordfile/PasswordSave.h"

#include <gmock/gmock.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "ScriptedSaveDialog.h"
#include "passwordfile/OwnLine.h"
#include "support/FakeFiles.h"
#include "support/FakeMessageBox.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingExit.h"

namespace glyphmint {
namespace {

using test::RecordingExit;

TEST(FileErrorCode, MapsTheSystemErrorsOntoTheTable) {
  const struct {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 76},       {ENOTDIR, 76}, {ENOSPC, 61}, {EDQUOT, 61}, {EIO, 57},
      {ENAMETOOLONG, 64}, {EBADF, 52},   {ENXIO, 68},  {ENODEV, 68}, {EAGAIN, 68},
      {EPIPE, 68},        {EACCES, 75},  {EPERM, 75},  {EROFS, 75},  {EISDIR, 75},
      {ETXTBSY, 75},      {EFBIG, 75},
  };
  for (const auto& c : cases) EXPECT_EQ(FileErrorCode(c.error), c.code) << std::strerror(c.error);
}

TEST(HandleFileError, ShowsTheRowOfTheCodeAsAWarning) {
  const struct {
    int code;
    const char* message;
    int buttons;
  } rows[] = {
      {52, "ファイル名が間違っています。", mb::kOkCancel},
      {54, "このモードでは、ファイルを開けません。", mb::kOk},
      {55, "ファイルは既に開かれています。", mb::kOkCancel},
      {57, "内部ディスク エラーが発生しました。", mb::kOkCancel},
      {61, "ディスクがいっぱいです。処理を続けますか ?", mb::kAbortRetryIgnore},
      {62,
       "ファイルの EOF 記号が標準とは異なります。または、EOF 記号を越えてデータを読み込もうと"
       "しました。",
       mb::kAbortRetryIgnore},
      {64, "ファイル名が間違っています。", mb::kOkCancel},
      {68, "デバイスが準備されていません。", mb::kRetryCancel},
      {71, "ディスクをドライブに挿入してください。", mb::kOkCancel},
      {76, "指定されたパスが存在しません。", mb::kOkCancel},
  };
  for (const auto& row : rows) {
    test::FakeMessageBox messages;
    HandleFileError(row.code, messages);
    ASSERT_EQ(messages.calls.size(), 1u) << row.code;
    EXPECT_EQ(messages.calls[0].text, row.message) << row.code;
    EXPECT_EQ(messages.calls[0].style, row.buttons | mb::kIconWarning) << row.code;
    EXPECT_EQ(messages.calls[0].title, "ディスク エラー") << row.code;
  }
}

TEST(HandleFileError, TurnsTheAnswerIntoTheOutcome) {
  const struct {
    int code;
    int answer;
    std::int16_t outcome;
  } cases[] = {
      {76, mb::kIdOk, 0},     {68, mb::kIdRetry, 0}, {76, mb::kIdCancel, 1},
      {61, mb::kIdIgnore, 1}, {61, mb::kIdAbort, 2}, {62, mb::kIdAbort, 2},
  };
  for (const auto& c : cases) {
    test::FakeMessageBox messages;
    messages.answers = {c.answer};
    EXPECT_EQ(HandleFileError(c.code, messages), c.outcome) << c.code << " " << c.answer;
  }
  for (const int unlisted : {0, 53, 75, 100}) {
    test::FakeMessageBox messages;
    EXPECT_EQ(HandleFileError(unlisted, messages), 3) << unlisted;
    EXPECT_TRUE(messages.calls.empty()) << unlisted;
  }
}

TEST(UnsavedErrorText, NamesTheCodeAndTheDescriptionAndThatNothingWasSaved) {
  EXPECT_EQ(UnsavedErrorText(75, "Is a directory"),
            "予期しないエラー(75)が発生しました。\r\nIs a directory\r\nパスワードは保存されていません。");
}

TEST(TimeOfDayText, HasSecondsAndNoTimeZoneInEveryLocale) {
  QStringList zoneNames = {"UTC", "GMT"};
  const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
  if (!zone.isEmpty()) zoneNames.append(zone);
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QString text = TimeOfDayText(locale, QTime(13, 5, 9));
    EXPECT_NE(text, TimeOfDayText(locale, QTime(13, 5, 8))) << locale.name().toStdString();
    for (const QString& name : zoneNames)
      EXPECT_FALSE(text.contains(name))
          << locale.name().toStdString() << ": " << text.toStdString();
    EXPECT_FALSE(text.contains("()") || text.contains("[]")) << text.toStdString();
    EXPECT_EQ(text, text.trimmed()) << locale.name().toStdString();
  }
}

TEST(PasswordLine, JoinsTextDateAndTimeWithTabsAndEndsInCrLf) {
  const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
  // Only the shape is checked: the exact date and time texts belong to the installed locale data.
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {{"en_US", "Ab3$xyZ9"}, {"de_DE", "Ab3$xyZ9"}, {"ja_JP", "Ab3$xyZ9"},
               {"zh_CN", ""},         {"en_US", "a\tb\r\nc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " / " + c.text);
    const QByteArray line = PasswordLine(c.text, when, QLocale(c.locale));
    ASSERT_TRUE(line.endsWith("\r\n"));
    const QByteArray text(c.text);
    ASSERT_TRUE(line.startsWith(text + '\t')) << "the text comes first, unchanged";
    const QList<QByteArray> fields = line.sliced(text.size() + 1).chopped(2).split('\t');
    ASSERT_EQ(fields.size(), 2) << line.toStdString();
    const QString date = QString::fromLocal8Bit(fields[0]);
    const QString time = QString::fromLocal8Bit(fields[1]);
    EXPECT_TRUE(date.contains("24")) << "the year: " << date.toStdString();
    EXPECT_TRUE(date.contains('3') && date.contains('5')) << "month and day: " << date.toStdString();
    EXPECT_FALSE(date.contains("08")) << "no time in the date: " << date.toStdString();
    EXPECT_TRUE(time.contains("08") && time.contains("09")) << "minutes and seconds: " << time.toStdString();
    EXPECT_FALSE(time.contains("24")) << "no date in the time: " << time.toStdString();
  }
}

// The end goes the application's way out: its loop returns with status 1, through the
// application's end (where the window unloads), and a loop started after it returns at once.
TEST(ImmediateExit, EndsTheApplicationsLoopsWithStatusOne) {
  bool aboutToQuit = false;
  const QMetaObject::Connection seen =
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
  int nested = 0;
  QTimer::singleShot(0, [&] {
    ImmediateExit().EndNow();
    QEventLoop later;
    QTimer::singleShot(2000, &later, [&] { later.exit(7); });
    nested = later.exec();
  });
  EXPECT_EQ(QCoreApplication::exec(), EXIT_FAILURE);
  QObject::disconnect(seen);
  EXPECT_TRUE(aboutToQuit);
  EXPECT_EQ(nested, -1) << "a loop after the end ran";
}

// Answers from a script and runs a hook before each box, so a test can change the world
// while the user is being asked. A save that keeps asking fails the test instead of
// retrying for ever: past a limit every box is answered with its "go on" button.
class HookedMessages final : public MessageBoxService {
 public:
  int Show(const std::string& text, int style, const std::string& title) override {
    if (beforeShow) beforeShow();
    const int answer = fake.Show(text, style, title);
    if (fake.calls.size() <= 20) return answer;
    ADD_FAILURE() << "the save keeps asking: " << text;
    switch (style & mb::kButtonMask) {
      case mb::kAbortRetryIgnore:
        return mb::kIdIgnore;
      case mb::kOk:
        return mb::kIdOk;
      default:
        return mb::kIdCancel;
    }
  }
  test::FakeMessageBox fake;
  std::function<void()> beforeShow;
};

// Answers each operation from a script (0 once the script is used up) and counts the calls.
class ScriptedFile final : public PasswordFileIo {
 public:
  int Open(const QString&) override { return Next(opens, openResults); }
  int Write(const QByteArray&) override { return Next(writes, writeResults); }
  int Close() override { return Next(closes, closeResults); }
  void Abandon() override { ++abandons; }

  std::deque<int> openResults, writeResults, closeResults;
  int opens = 0, writes = 0, closes = 0, abandons = 0;

 private:
  static int Next(int& count, std::deque<int>& results) {
    ++count;
    if (results.empty()) return 0;
    const int r = results.front();
    results.pop_front();
    return r;
  }
};

class SaveTest : public ::testing::Test, public SaveHost {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  cCommonDlg& SaveDialog() override { return saveDialog; }
  QString ResultText() const override { return result; }
  void SetPasswordUnsaved(bool value) override { unsaved = value; }
  // Each reading of the clock is one second later than the one before.
  QDateTime Now() const override { return start.addSecs(clockReads++); }
  MessageBoxService& Messages() override { return messages; }
  PasswordFileIo& PasswordFile() override { return *file; }
  ProgramExit& Exit() override { return exit; }

  // Saves with the dialog confirming the path.
  void SaveTo(const QString& path) {
    dialog.answers.push_back(path);
    cmdSave_Click(*this);
  }

  QByteArray Line(int clockRead, const QString& text = "Ab3$xyZ9") const {
    return PasswordLine(text, start.addSecs(clockRead));
  }

  static QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // The codes of the file-error messages shown, told by their texts (-1 for any other).
  std::vector<int> Codes() const {
    const std::map<std::string, int> codeOf = {
        {"ファイル名が間違っています。", 52},
        {"ディスクがいっぱいです。処理を続けますか ?", 61},
        {"指定されたパスが存在しません。", 76},
    };
    std::vector<int> codes;
    for (const auto& call : messages.fake.calls) {
      const auto it = codeOf.find(call.text);
      codes.push_back(it == codeOf.end() ? -1 : it->second);
    }
    return codes;
  }

  QTemporaryDir dir;
  test::ScriptedSaveDialog dialog;
  cCommonDlg saveDialog{dialog};
  QString result = "Ab3$xyZ9";
  bool unsaved = true;
  const QDateTime start{QDate(2024, 3, 5), QTime(7, 8, 9)};
  mutable int clockReads = 0;
  HookedMessages messages;
  RecordingExit exit;
  PosixPasswordFile realFile{200};  // a FIFO that takes nothing is given up soon
  ScriptedFile scriptedFile;
  PasswordFileIo* file = &realFile;
};

TEST_F(SaveTest, ACancelledDialogWritesNothingAndKeepsTheUnsavedMark) {
  const QString path = dir.filePath("pw.txt");
  dialog.answers = {std::nullopt};
  cmdSave_Click(*this);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(unsaved);

  SaveTo(path);
  unsaved = true;  // a new password was made
  dialog.answers = {std::nullopt};
  cmdSave_Click(*this);
  EXPECT_EQ(dialog.requests.back().fileName, path);
  EXPECT_EQ(Contents(path), Line(0));
  EXPECT_TRUE(unsaved);
  EXPECT_TRUE(messages.fake.calls.empty());
}

TEST_F(SaveTest, EachSaveAppendsOneLineOfTheTextTheDateAndTheTime) {
  const QByteArray old = "old\tline\r\nno line end";
  const struct {
    const char* what;
    std::optional<QByteArray> before;  // nothing: no file
    QString text;
    int saves;
    QByteArray after;
    mode_t mode;
  } cases[] = {
      {"an existing file gets one line more and keeps its bytes and mode", old, "Ab3$xyZ9", 1, old + Line(0), 0640},
      {"a new file holds one line and only its owner may read it", std::nullopt, "Ab3$xyZ9", 1, Line(0), 0600},
      {"two saves give two lines, each with its own time", std::nullopt, "Ab3$xyZ9", 2, Line(0) + Line(1), 0600},
      {"an empty result gives a line beginning with the tab", std::nullopt, "", 1, Line(0, ""), 0600},
  };
  const QString path = dir.filePath("pw.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    if (c.before) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(*c.before);
      f.close();
      ASSERT_TRUE(QFile::setPermissions(
          path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    }
    result = c.text;
    clockReads = 0;
    messages.fake.calls.clear();
    const mode_t oldMask = ::umask(0);  // the new file's mode is the save's own
    for (int i = 0; i < c.saves; ++i) {
      unsaved = true;
      SaveTo(path);
      EXPECT_FALSE(unsaved);
      // The next save's dialog starts at the file that this one chose.
      if (i > 0) {
        EXPECT_EQ(dialog.requests.back().fileName, path);
      }
    }
    ::umask(oldMask);
    EXPECT_EQ(Contents(path), c.after);
    if (c.text.isEmpty()) {
      EXPECT_TRUE(Contents(path).startsWith('\t'));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_TRUE(messages.fake.calls.empty());
  }
}

TEST_F(SaveTest, AFullDiskOffersAbortRetryAndIgnore) {
  enum class Step { DevFullWrite, Write, Close };
  const struct {
    const char* what;
    Step step;
    int failures;  // of the scripted step, one after the other
    std::vector<int> answers;
    int messagesShown;
    bool ended;
    bool unsaved;
  } cases[] = {
      {"/dev/full, Ignore", Step::DevFullWrite, 0, {mb::kIdIgnore}, 1, false, true},
      {"/dev/full, Retry then Ignore", Step::DevFullWrite, 0, {mb::kIdRetry, mb::kIdIgnore}, 2, false, true},
      {"/dev/full, Abort", Step::DevFullWrite, 0, {mb::kIdAbort}, 1, true, true},
      {"write, Retry once there is room", Step::Write, 1, {mb::kIdRetry}, 1, false, false},
      {"close, Ignore", Step::Close, 2, {mb::kIdIgnore}, 1, false, true},
      {"close, Retry then Ignore", Step::Close, 2, {mb::kIdRetry, mb::kIdIgnore}, 2, false, true},
      {"close, Retry once there is room", Step::Close, 1, {mb::kIdRetry}, 1, false, false},
      {"close, Abort", Step::Close, 2, {mb::kIdAbort}, 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unsaved = true;
    clockReads = 0;
    exit.calls = 0;
    messages.fake.calls.clear();
    messages.fake.answers.assign(c.answers.begin(), c.answers.end());
    scriptedFile = ScriptedFile();
    if (c.step == Step::DevFullWrite) {
      file = &realFile;
      SaveTo("/dev/full");
      EXPECT_EQ(clockReads, c.messagesShown);  // a retried write reads the clock anew
    } else {
      file = &scriptedFile;
      std::deque<int>& results = c.step == Step::Write ? scriptedFile.writeResults : scriptedFile.closeResults;
      results.assign(static_cast<size_t>(c.failures), ENOSPC);
      SaveTo(dir.filePath("pw.txt"));
      // Abort lets go of the file before the program ends.
      EXPECT_EQ(scriptedFile.abandons, c.ended ? 1 : 0);
    }
    EXPECT_EQ(Codes(), std::vector<int>(static_cast<size_t>(c.messagesShown), 61));
    EXPECT_EQ(exit.calls, c.ended ? 1 : 0);
    EXPECT_EQ(unsaved, c.unsaved);
  }
}

TEST_F(SaveTest, AVanishedFolderIsOfferedAgainOrSkipped) {
  const QString folder = dir.filePath("gone");
  const QString path = folder + "/pw.txt";
  const struct {
    const char* what;
    std::vector<int> answers;
    bool folderBackOnFirstQuestion;
    std::vector<int> codes;
    bool written;
  } cases[] = {
      {"OK after the folder is back", {mb::kIdOk}, true, {76}, true},
      {"OK, OK, then Cancel twice",
       {mb::kIdOk, mb::kIdOk, mb::kIdCancel, mb::kIdCancel},
       false,
       {76, 76, 76, 52},
       false},
      {"Cancel skips every step", {mb::kIdCancel, mb::kIdCancel}, false, {76, 52}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    unsaved = true;
    clockReads = 0;
    messages.fake.calls.clear();
    messages.fake.answers.assign(c.answers.begin(), c.answers.end());
    messages.beforeShow = [&] {
      if (c.folderBackOnFirstQuestion) QDir().mkpath(folder);
    };
    SaveTo(path);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(Contents(path), c.written ? Line(0) : QByteArray("<missing>"));
    // Only a written line clears the mark; skipped steps leave the question at the close.
    EXPECT_EQ(unsaved, !c.written);
    EXPECT_EQ(exit.calls, 0);
  }
}

// A sync or a close that fails leaves the line off the disk: the save counts only once the
// line was written and synced again. The zeros that a disk leaves where it lost the line are
// no bytes of ours: they are neither written over nor cut (as the program's end would cut
// its own line).
TEST_F(SaveTest, AFailedSyncOrCloseIsNoSaveUntilARetrySucceeds) {
  const QString path = dir.filePath("pw.txt");
  const QByteArray old = "old line\r\n";
  const QByteArray lost(Line(0).size(), '\0');
  const std::pair<std::string, int> diskFull = {"ディスクがいっぱいです。処理を続けますか ?",
                                                mb::kAbortRetryIgnore | mb::kIconWarning};
  const std::pair<std::string, int> diskError = {"内部ディスク エラーが発生しました。",
                                                 mb::kOkCancel | mb::kIconWarning};
  const std::pair<std::string, int> readOnly = {
      UnsavedErrorText(75, QString::fromLocal8Bit(std::strerror(EROFS))), mb::kRetryCancel | mb::kIconWarning};
  const struct {
    const char* what;
    std::deque<int> syncErrors, closeErrors;
    std::vector<int> answers;
    bool saveAgain;  // a second save, after the first one's boxes
    std::vector<std::pair<std::string, int>> boxes;
    bool unsaved;
    QByteArray contents;
    int exits;
  } cases[] = {
      // Where the disk lost the line, its zeros stay: they are no bytes of ours.
      {"full at the sync: Retry", {ENOSPC}, {}, {mb::kIdRetry}, false, {diskFull}, false, old + lost + Line(0), 0},
      {"full at the sync: Ignore, then a save with room", {ENOSPC}, {}, {mb::kIdIgnore}, true, {diskFull}, false,
       old + lost + Line(1), 0},
      {"full at the sync: Ignore", {ENOSPC}, {}, {mb::kIdIgnore}, false, {diskFull}, true, old + lost, 0},
      {"full at the sync: Abort", {ENOSPC}, {}, {mb::kIdAbort}, false, {diskFull}, true, old + lost, 1},
      {"a disk error at the sync: OK", {EIO}, {}, {mb::kIdOk}, false, {diskError}, false, old + lost + Line(0), 0},
      {"a disk error at two syncs: OK, Cancel", {EIO, EIO}, {}, {mb::kIdOk, mb::kIdCancel}, false,
       {diskError, diskError}, true, old + lost + lost, 0},
      {"a disk error at the close: OK", {}, {EIO}, {mb::kIdOk}, false, {diskError}, false, old + Line(0), 0},
      {"a disk error at the close: Cancel", {}, {EIO}, {mb::kIdCancel}, false, {diskError}, true, old, 0},
      {"read-only after an error at the sync: Retry", {EROFS}, {}, {mb::kIdRetry}, false, {readOnly}, false,
       old + lost + Line(0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeFiles disk;
    ASSERT_TRUE(disk.LoseUnsyncedOf(path, old));
    disk.Script(test::FakeFiles::Call::kSync, c.syncErrors);
    disk.Script(test::FakeFiles::Call::kClose, c.closeErrors);
    PosixPasswordFile lossy(200, disk);
    file = &lossy;
    unsaved = true;
    clockReads = 0;
    exit.calls = 0;
    messages.fake.calls.clear();
    messages.fake.answers.assign(c.answers.begin(), c.answers.end());

    SaveTo(path);
    EXPECT_EQ(unsaved, c.unsaved || c.saveAgain) << "after the first save";
    if (c.saveAgain) SaveTo(path);
    lossy.Abandon();

    std::vector<std::pair<std::string, int>> boxes;
    for (const auto& call : messages.fake.calls) boxes.emplace_back(call.text, call.style);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(unsaved, c.unsaved);
    EXPECT_EQ(Contents(path), c.contents);
    EXPECT_EQ(exit.calls, c.exits);
    file = &realFile;
  }
}

// Appends only the first bytes of a line, as a disk that runs full partway does, and then
// lets another program append a line of its own before the cut-back; the retried write
// goes out whole.
class RacingAppendFile final : public PasswordFileIo {
 public:
  static inline const QByteArray kTheirs = "another program's line\r\n";

  int Open(const QString& path) override {
    name_ = QFile::encodeName(path);
    fd_ = ::open(name_.constData(), O_RDWR | O_APPEND | O_CREAT, 0600);
    return fd_ < 0 ? errno : 0;
  }
  int Write(const QByteArray& line) override {
    if (writes++ > 0) return ::write(fd_, line.constData(), line.size()) == line.size() ? 0 : EIO;
    const qsizetype part = line.size() / 2;
    if (::write(fd_, line.constData(), part) != part) return EIO;
    const int other = ::open(name_.constData(), O_WRONLY | O_APPEND);
    if (::write(other, kTheirs.constData(), kTheirs.size()) != kTheirs.size()) return EIO;
    ::close(other);
    CutOffOwnBytes(RealFileCalls(), fd_, fd_, ::lseek(fd_, 0, SEEK_CUR) - part, line.left(part));
    return ENOSPC;
  }
  int Close() override {
    Abandon();
    return 0;
  }
  void Abandon() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  ~RacingAppendFile() override { Abandon(); }

  int writes = 0;

 private:
  QByteArray name_;
  int fd_ = -1;
};

// A folder 300 characters below base: a path that no 255-character buffer would hold.
QString DeepFolder(const QString& base) {
  QString path = base;
  for (int i = 0; i < 3; ++i) path += "/" + QString(100, QChar(u'd'));
  return path;
}

// Every failure of the password file, as the user sees it: the boxes shown (all titled
// "ディスク エラー"), whether the password still counts as unsaved, what the file holds, and
// whether the program goes on.
TEST_F(SaveTest, FailuresOfThePasswordFile) {
  const QByteArray old = "old line\r\n";
  const auto unsavedBox = [](int error) {
    return std::pair(UnsavedErrorText(75, QString::fromLocal8Bit(std::strerror(error))),
                     mb::kRetryCancel | mb::kIconWarning);
  };
  const std::pair<std::string, int> notReady = {"デバイスが準備されていません。", mb::kRetryCancel | mb::kIconWarning};
  const std::pair<std::string, int> diskFull = {"ディスクがいっぱいです。処理を続けますか ?",
                                                mb::kAbortRetryIgnore | mb::kIconWarning};
  const std::pair<std::string, int> badName = {"ファイル名が間違っています。", mb::kOkCancel | mb::kIconWarning};
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  int fifoReader = -1;
  int fifoFiller = -1;
  std::optional<test::FileSizeLimit> sizeLimit;
  RacingAppendFile racing;
  ASSERT_TRUE(QDir().mkpath(DeepFolder(dir.path())));

  const struct {
    const char* what;
    std::function<QString()> target;  // makes the world as the row needs it; gives the path
    std::vector<int> answers;
    std::vector<std::pair<std::string, int>> boxes;
    bool unsaved;
    QByteArray contents;  // of the target afterwards; "<missing>" for no file
    int exits;
  } cases[] = {
      // Root may write any file, so the refusal comes from the file layer behind the save.
      {"a file that its owner may not write (EACCES): Retry, then Cancel",
       [&] {
         file = &scriptedFile;
         scriptedFile.openResults = {EACCES, EACCES};
         return dir.filePath("pw.txt");
       },
       {mb::kIdRetry, mb::kIdCancel}, {unsavedBox(EACCES), unsavedBox(EACCES)}, true, old, 0},
      {"a folder (EISDIR): Cancel", [&] { return dir.path(); }, {mb::kIdCancel}, {unsavedBox(EISDIR)}, true, {}, 0},
      {"a running program (ETXTBSY): Cancel",
       [] { return QFileInfo(QCoreApplication::arguments().constFirst()).absoluteFilePath(); },
       {mb::kIdCancel}, {unsavedBox(ETXTBSY)}, true, {}, 0},
      {"a FIFO without a reader: Retry once a reader is there",
       [&] {
         messages.beforeShow = [&] {
           if (fifoReader < 0) fifoReader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
         };
         return fifo;
       },
       {mb::kIdRetry}, {notReady}, false, {}, 0},
      {"a FIFO without a reader: Cancel, then Cancel the write", [&] { return fifo; },
       {mb::kIdCancel, mb::kIdCancel}, {notReady, badName}, true, {}, 0},
      {"a FIFO whose reader takes nothing more: Cancel",
       [&] {
         fifoReader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
         fifoFiller = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
         const QByteArray block(4096, 'x');
         while (::write(fifoFiller, block.constData(), block.size()) > 0) {
         }
         return fifo;
       },
       {mb::kIdCancel}, {notReady}, true, {}, 0},
      {"a full disk: Ignore", [] { return QStringLiteral("/dev/full"); }, {mb::kIdIgnore}, {diskFull}, true, {}, 0},
      {"a disk that runs full partway: Ignore",
       [&] {
         sizeLimit.emplace(static_cast<rlim_t>(old.size() + 5));
         return dir.filePath("pw.txt");
       },
       {mb::kIdIgnore}, {diskFull}, true, old, 0},
      {"a new file whose write fails: Ignore", [&] {
         sizeLimit.emplace(5);
         return dir.filePath("new.txt");
       },
       {mb::kIdIgnore}, {diskFull}, true, "<missing>", 0},
      {"a new file whose write fails: Abort", [&] {
         sizeLimit.emplace(5);
         return dir.filePath("new.txt");
       },
       {mb::kIdAbort}, {diskFull}, true, "<missing>", 1},
      {"a new file that takes no byte at all (EFBIG): Cancel", [&] {
         sizeLimit.emplace(0);
         return dir.filePath("new.txt");
       },
       {mb::kIdCancel}, {unsavedBox(EFBIG)}, true, "<missing>", 0},
      {"a short write with a concurrent appender: Retry",
       [&] {
         file = &racing;
         return dir.filePath("pw.txt");
       },
       {mb::kIdRetry}, {diskFull}, false, old + Line(0).left(Line(0).size() / 2) + RacingAppendFile::kTheirs + Line(1),
       0},
      {"a name longer than the system takes (ENAMETOOLONG): Cancel, Cancel",
       [&] { return dir.filePath(QString(300, QChar(u'n'))); },
       {mb::kIdCancel, mb::kIdCancel}, {{"ファイル名が間違っています。", mb::kOkCancel | mb::kIconWarning}, badName}, true,
       "<missing>", 0},
      {"a path of more than 255 characters that the system takes",
       [&] { return DeepFolder(dir.path()) + "/pw.txt"; },
       {}, {}, false, old + Line(0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(dir.filePath("new.txt"));
    for (const QString& existing : {dir.filePath("pw.txt"), DeepFolder(dir.path()) + "/pw.txt"}) {
      QFile f(existing);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    unsaved = true;
    clockReads = 0;
    exit.calls = 0;
    file = &realFile;
    scriptedFile = ScriptedFile();
    messages.beforeShow = nullptr;
    messages.fake.calls.clear();
    messages.fake.answers.assign(c.answers.begin(), c.answers.end());

    const QString path = c.target();
    SaveTo(path);
    sizeLimit.reset();

    std::vector<std::pair<std::string, int>> boxes;
    for (const auto& call : messages.fake.calls) {
      boxes.emplace_back(call.text, call.style);
      EXPECT_EQ(call.title, "ディスク エラー");
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(unsaved, c.unsaved);
    if (!c.contents.isNull()) {
      EXPECT_EQ(Contents(path), c.contents);
    }
    EXPECT_EQ(exit.calls, c.exits);
    for (int* fd : {&fifoReader, &fifoFiller}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
}

}  // namespace
}  // namespace glyphmint
