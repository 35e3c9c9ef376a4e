#include "passwordfile/PasswordSave.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/AppInfo.h"

namespace glyphmint {

namespace {

struct FileErrorRow {
  int code;
  const char* message;
  int buttons;
};

constexpr FileErrorRow kFileErrors[] = {
    {fileerr::kBadFileNameOrNumber, "ファイル名が間違っています。", mb::kOkCancel},
    {fileerr::kBadFileMode, "このモードでは、ファイルを開けません。", mb::kOk},
    {fileerr::kFileAlreadyOpen, "ファイルは既に開かれています。", mb::kOkCancel},
    {fileerr::kDeviceIo, "内部ディスク エラーが発生しました。", mb::kOkCancel},
    {fileerr::kDiskFull, "ディスクがいっぱいです。処理を続けますか ?", mb::kAbortRetryIgnore},
    {fileerr::kInputPastEnd,
     "ファイルの EOF 記号が標準とは異なります。"
     "または、EOF 記号を越えてデータを"
     "読み込もうとしました。",
     mb::kAbortRetryIgnore},
    {fileerr::kBadFileName, "ファイル名が間違っています。", mb::kOkCancel},
    {fileerr::kDeviceUnavailable, "デバイスが準備されていません。", mb::kRetryCancel},
    {fileerr::kDiskNotReady, "ディスクをドライブに挿入してください。", mb::kOkCancel},
    {fileerr::kPathNotFound, "指定されたパスが存在しません。", mb::kOkCancel},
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

// Runs one guarded step of the save until it succeeds or the user lets it be skipped.
// Returns false when the program is to end, after which the save does nothing more.
template <typename Step>
bool RunGuarded(SaveHost& host, Step step) {
  for (;;) {
    const int error = step();
    if (error == 0) return true;
    const int code = FileErrorCode(error);
    switch (HandleFileError(code, host.Messages())) {
      case outcome::kRetry:
        continue;
      case outcome::kNext:
        return true;
      case outcome::kUnlisted:
        host.Messages().Show(
            UnexpectedErrorText(code, QString::fromLocal8Bit(std::strerror(error))),
            mb::kOk | mb::kIconError, kAppTitle);
        break;
      default:
        break;
    }
    host.Exit().EndNow();
    return false;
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
    case ENXIO:
    case ENODEV:
      return fileerr::kDeviceUnavailable;
    default:
      return fileerr::kUnlisted;
  }
}

std::int16_t HandleFileError(int code, MessageBoxService& messages) {
  for (const FileErrorRow& row : kFileErrors) {
    if (row.code != code) continue;
    switch (messages.Show(row.message, row.buttons | mb::kIconWarning, kFileErrorTitle)) {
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

std::string UnexpectedErrorText(int code, const QString& description) {
  return (QStringLiteral("予期しないエラー(") + QString::number(code) +
          QStringLiteral(")が発生しました。\r\n") + description +
          QStringLiteral("\r\nプログラムを終了します。"))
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

void ImmediateExit::EndNow() { std::_Exit(EXIT_FAILURE); }

void cmdSave_Click(SaveHost& host) {
  cCommonDlg& dialog = host.SaveDialog();
  dialog.ShowSave();
  if (dialog.DialogResult() != 1 || dialog.FileName().isEmpty()) return;

  PasswordFileIo& file = host.PasswordFile();
  const QString path = dialog.FileName();
  if (!RunGuarded(host, [&] { return file.Open(path); })) return;
  // A repeated write reads the text and the clock anew.
  if (!RunGuarded(host, [&] { return file.Write(PasswordLine(host.ResultText(), host.Now())); }))
    return;
  if (!RunGuarded(host, [&] { return file.Close(); })) return;
  host.SetPasswordUnsaved(false);
}

}  // namespace glyphmint
