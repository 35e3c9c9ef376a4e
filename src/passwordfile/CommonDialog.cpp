#include "passwordfile/CommonDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace glyphmint {

namespace {

constexpr QChar kNul(u'\0');

// QFileDialog accepts a typed name in a folder that does not exist; this one refuses it
// and keeps the dialog open, as the save dialog must.
class PathCheckingFileDialog final : public QFileDialog {
 public:
  PathCheckingFileDialog(QWidget* parent, const QString& caption, bool pathMustExist)
      : QFileDialog(parent, caption), pathMustExist_(pathMustExist) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (pathMustExist_ && !files.isEmpty()) {
      const QFileInfo info(files.first());
      // A folder is entered by QFileDialog itself; only a file name needs its folder.
      if (!info.isDir() && !info.absoluteDir().exists()) {
        QMessageBox::warning(this, windowTitle(),
                             QDir::toNativeSeparators(info.absolutePath()) +
                                 QStringLiteral("\n指定されたパスが存在しません。"));
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  bool pathMustExist_;
};

// Qt's file dialog keeps its past in the user's QSettings of the organisation "QtProject"
// (QtProject.conf in the config folder: the folders visited, the last one, the sidebar's
// places, the view and its column widths), reading it when it is made and writing it when it
// goes, and offers no switch for either. The program writes only its own settings and the
// password files, and a list of the folders where the user keeps password files is a record
// it must not leave, so Qt's settings are sent where no file can ever be: /dev/null is a
// device on every Linux system, nothing below it can be found or made, and QSettings then
// reads and writes nothing. No part of the program keeps state of its own in QSettings.
void ForgetQtSettings() {
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
    QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
}

}  // namespace

std::optional<QString> QtSaveFileDialog::Ask(const SaveFileRequest& request) {
  ForgetQtSettings();
  PathCheckingFileDialog dialog(request.owner, request.caption, request.pathMustExist);
  QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
  if (!request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
  dialog.setOptions(options);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(request.nameFilters);
  if (request.selectedFilter >= 0 && request.selectedFilter < request.nameFilters.size())
    dialog.selectNameFilter(request.nameFilters.at(request.selectedFilter));
  dialog.setDirectory(request.directory);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(files.first());
}

QString DialogFilterOf(const QString& filter) {
  QString result = filter;
  result.replace(QChar(u'|'), kNul);
  if (result.isEmpty() || result.back() != kNul) result.append(kNul);
  return result;
}

QStringList NameFiltersOf(const QString& dialogFilter) {
  const QStringList entries = dialogFilter.split(kNul);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
    const QString& description = entries.at(i);
    const QString& pattern = entries.at(i + 1);
    if (description.isEmpty() || pattern.isEmpty()) break;
    QStringList patterns = pattern.split(QChar(u';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    const QString joined = patterns.join(QChar(u' '));
    if (description.endsWith(QChar(u'(') + joined + QChar(u')')))
      filters.append(description);
    else
      filters.append(description + QStringLiteral(" (") + joined + QChar(u')'));
  }
  return filters;
}

cCommonDlg::cCommonDlg(SaveFileDialog& dialog)
    : dialog_(dialog),
      dialogFilter_(QStringLiteral("All Files (*.*)") + kNul + QStringLiteral("*.*") + kNul),
      initDir_(QDir::currentPath()) {}

void cCommonDlg::SetFilter(const QString& strNewFilter) {
  filter_ = strNewFilter;
  dialogFilter_ = DialogFilterOf(strNewFilter);
}

void cCommonDlg::ShowSave() {
  dialogResult_ = 0;
  try {
    SaveFileRequest request;
    request.owner = form_;
    request.caption = dialogTitle_;
    request.nameFilters = NameFiltersOf(dialogFilter_);
    // FilterIndex counts from 1; anything out of range selects the first pair.
    request.selectedFilter =
        filterIndex_ >= 1 && filterIndex_ <= request.nameFilters.size() ? filterIndex_ - 1 : 0;
    request.directory = initDir_;
    // The whole last name, however long: the system, not a buffer of ours, decides which
    // paths it takes, and a save reports those it refuses.
    request.fileName = fileName_;
    request.defaultSuffix = defaultExt_.section(kNul, 0, 0);
    // Qt's dialog has no read-only check box, so kHideReadOnly needs nothing.
    request.confirmOverwrite = (flags_ & ofn::kOverwritePrompt) != 0;
    request.pathMustExist = (flags_ & ofn::kPathMustExist) != 0;

    const std::optional<QString> chosen = dialog_.Ask(request);
    if (chosen) {
      dialogResult_ = 1;
      fileName_ = *chosen;
    } else if (cancelError_) {
      cancelButton_ = true;
      fileName_.clear();
    }
  } catch (...) {
    // A failure inside the dialog ends it quietly: the members keep what they hold.
  }
}

}  // namespace glyphmint
