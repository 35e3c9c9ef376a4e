#include "passwordfile/PasswordSave.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>

#include "core/AppInfo.h"
#include "core/Messages.h"

namespace glyphmint {

namespace {

struct FileErrorRow {
  int code;
  const char* message;
  int buttons;
};

constexpr FileErrorRow kFileErrors[] = {
    {fileerr::kBadFileNameOrNumber, msg::kBadFileName, mb::kOkCancel},
    {fileerr::kBadFileMode, msg::kBadFileMode, mb::kOk},
    {fileerr::kFileAlreadyOpen, msg::kFileAlreadyOpen, mb::kOkCancel},
    {fileerr::kDeviceIo, msg::kDeviceIo, mb::kOkCancel},
    {fileerr::kDiskFull, msg::kDiskFull, mb::kAbortRetryIgnore},
    {fileerr::kInputPastEnd, msg::kInputPastEnd, mb::kAbortRetryIgnore},
    {fileerr::kBadFileName, msg::kBadFileName, mb::kOkCancel},
    {fileerr::kDeviceUnavailable, msg::kDeviceUnavailable, mb::kRetryCancel},
    {fileerr::kDiskNotReady, msg::kDiskNotReady, mb::kOkCancel},
    {fileerr::kPathNotFound, msg::kPathNotFound, mb::kOkCancel},
};

// The format without its time-zone field: "t" outside quoted text, together with the
// brackets some locales put around it ("HH:mm:ss (t)").
QString WithoutTimeZone(const QString& format) {
  QString result;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && c == u't')
      continue;
    result.append(c);
  }
  result.remove(QStringLiteral("()"));
  result.remove(QStringLiteral("[]"));
  return result.trimmed();
}

bool HasSeconds(const QString& format) {
  bool quoted = false;
  for (const QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    else if (!quoted && c == u's')
      return true;
  }
  return false;
}

enum class StepEnd { kDone, kSkipped, kStopped };

// Runs one guarded step of the save until it succeeds or the user lets it be skipped. After
// kStopped the save does nothing more: the user ended it, or the program is to end; either
// way the file is let go first.
template <typename Step>
StepEnd RunGuarded(SaveHost& host, Step step) {
  for (;;) {
    const int error = step();
    if (error == 0) return StepEnd::kDone;
    const int code = FileErrorCode(error);
    const std::int16_t outcome = HandleFileError(code, host.Messages());
    if (outcome == outcome::kRetry) continue;
    if (outcome == outcome::kNext) return StepEnd::kSkipped;
    if (outcome == outcome::kUnlisted) {
      const QString description = QString::fromLocal8Bit(std::strerror(error));
      if (host.Messages().Show(UnsavedErrorText(code, description),
                               mb::kRetryCancel | mb::kIconWarning,
                               msg::kFileErrorTitle) == mb::kIdRetry)
        continue;
      host.PasswordFile().Abandon();
      return StepEnd::kStopped;
    }
    host.PasswordFile().Abandon();
    host.Exit().EndNow();
    return StepEnd::kStopped;
  }
}

}  // namespace

int FileErrorCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fileerr::kPathNotFound;
    case ENOSPC:
    case EDQUOT:
      return fileerr::kDiskFull;
    case EIO:
      return fileerr::kDeviceIo;
    case ENAMETOOLONG:
      return fileerr::kBadFileName;
    case EBADF:
      return fileerr::kBadFileNameOrNumber;
    case ENXIO:  // among others a FIFO without a reader
    case ENODEV:
    case EAGAIN:  // a FIFO or device that took nothing within the write wait
    case EPIPE:   // a FIFO whose reader has gone
      return fileerr::kDeviceUnavailable;
    default:
      return fileerr::kUnlisted;
  }
}

std::int16_t HandleFileError(int code, MessageBoxService& messages) {
  for (const FileErrorRow& row : kFileErrors) {
    if (row.code != code) continue;
    switch (messages.Show(row.message, row.buttons | mb::kIconWarning, msg::kFileErrorTitle)) {
      case mb::kIdOk:
      case mb::kIdRetry:
        return outcome::kRetry;
      case mb::kIdAbort:
        return outcome::kEnd;
      default:  // Cancel, Ignore, or a box dismissed some other way: go on
        return outcome::kNext;
    }
  }
  return outcome::kUnlisted;
}

std::string UnsavedErrorText(int code, const QString& description) {
  return (QString::fromUtf8(msg::kUnexpectedError) + QString::number(code) + QString::fromUtf8(msg::kUnexpectedErrorEnd) +
          description + QString::fromUtf8(msg::kPasswordNotSaved))
      .toStdString();
}

QString ShortDateText(const QLocale& locale, const QDate& date) {
  return locale.toString(date, QLocale::ShortFormat);
}

QString TimeOfDayText(const QLocale& locale, const QTime& time) {
  // The long time format is the one with seconds; it may also name the time zone.
  QString format = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
  if (!HasSeconds(format)) format = QStringLiteral("HH:mm:ss");
  return locale.toString(time, format);
}

QByteArray PasswordLine(const QString& text, const QDateTime& when, const QLocale& locale) {
  return (text + QChar(u'\t') + ShortDateText(locale, when.date()) + QChar(u'\t') +
          TimeOfDayText(locale, when.time()) + QStringLiteral("\r\n"))
      .toLocal8Bit();
}

void ImmediateExit::EndNow() { QCoreApplication::exit(EXIT_FAILURE); }

void cmdSave_Click(SaveHost& host) {
  cCommonDlg& dialog = host.SaveDialog();
  dialog.ShowSave();
  if (dialog.DialogResult() != 1 || dialog.FileName().isEmpty()) return;

  PasswordFileIo& file = host.PasswordFile();
  const QString path = dialog.FileName();
  if (RunGuarded(host, [&] { return file.Open(path); }) == StepEnd::kStopped) return;
  // A repeated write reads the text and the clock anew.
  const StepEnd write =
      RunGuarded(host, [&] { return file.Write(PasswordLine(host.ResultText(), host.Now())); });
  if (write == StepEnd::kStopped) return;
  const StepEnd close = RunGuarded(host, [&] { return file.Close(); });
  if (close == StepEnd::kStopped) return;
  // Only a line that was written and closed is saved; after a skipped step the close still
  // asks about the password.
  if (write == StepEnd::kDone && close == StepEnd::kDone) host.SetPasswordUnsaved(false);
}

}  // namespace glyphmint
