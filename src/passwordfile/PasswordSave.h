#pragma once

#include <cstdint>
#include <string>

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "core/MessageBox.h"
#include "passwordfile/CommonDialog.h"
#include "passwordfile/PasswordFileIo.h"

namespace glyphmint {

// File-error codes of the save.
namespace fileerr {
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kPathNotFound = 76;
// Our own code for every failure that has no row in the file-error table (a refused access,
// a read-only file system, a folder where a file should be, ...). 75 is the classic
// "path/file access error", which the table does not list, so such a failure is reported
// by the save itself (UnsavedErrorText).
inline constexpr int kUnlisted = 75;
}  // namespace fileerr

// Outcomes of HandleFileError.
namespace outcome {
inline constexpr std::int16_t kRetry = 0;
inline constexpr std::int16_t kNext = 1;
inline constexpr std::int16_t kEnd = 2;
inline constexpr std::int16_t kUnlisted = 3;
}  // namespace outcome

// The file-error code of an errno value.
int FileErrorCode(int error);

// Shows the table's message for the code (warning icon, title msg::kFileErrorTitle) and returns
// what to do: run the step again, go on with the next step or end the program. A code the
// table has no row for gives outcome::kUnlisted without showing anything.
std::int16_t HandleFileError(int code, MessageBoxService& messages);

// "予期しないエラー(code)が発生しました。" CR LF description CR LF "パスワードは保存されて
// いません。": what the save shows, with Retry and Cancel, for a failure that has no row in
// the table.
std::string UnsavedErrorText(int code, const QString& description);

// The locale's short date, and its time of day with seconds and without a time zone.
QString ShortDateText(const QLocale& locale, const QDate& date);
QString TimeOfDayText(const QLocale& locale, const QTime& time);

// One line of a password file in the locale's 8-bit encoding: the text, TAB, the date,
// TAB, the time, CR LF. Nothing in the text is quoted or escaped.
QByteArray PasswordLine(const QString& text, const QDateTime& when,
                        const QLocale& locale = QLocale::system());

// Ends the program at once, when the user chose 中止 on a disk-error box: no further event is
// handled and no question is asked about the password that was not saved.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  // Returns to the save, which then returns at once.
  virtual void EndNow() = 0;
};

// Ends the program the way every polite end goes (a signal's, the session's): every running
// event loop ends and any later one returns at once, so no further box shows and the save
// stops; the application's own loop returns with status 1, and the main window's unload writes
// the settings without the close question before the instance's lock and socket go. The
// password file holds no buffered data to lose.
class ImmediateExit final : public ProgramExit {
 public:
  void EndNow() override;
};

// What a save needs of the main window.
class SaveHost {
 public:
  virtual ~SaveHost() = default;
  virtual cCommonDlg& SaveDialog() = 0;
  virtual QString ResultText() const = 0;
  virtual void SetPasswordUnsaved(bool unsaved) = 0;
  virtual QDateTime Now() const = 0;
  virtual MessageBoxService& Messages() = 0;
  virtual PasswordFileIo& PasswordFile() = 0;
  virtual ProgramExit& Exit() = 0;
};

// The Save button: asks for a file and appends one line of the result text, the date and the
// time to it. Each failing file step with a row in the table is offered again, skipped or
// ends the program as the user answers; any other failure is offered again or ends the save
// there, and the program goes on. PasswordUnsaved is cleared only when the line was written
// and the file synced and closed after it; a close that is offered again after a failed sync
// or close writes the line again first (PosixPasswordFile). A cancelled dialog changes
// nothing.
void cmdSave_Click(SaveHost& host);

}  // namespace glyphmint
