#include "passwordfile/CommonDialog.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>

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

 protected:
  void showEvent(QShowEvent* event) override {
    if (!fitted_) {
      fitted_ = true;
      FitColumnsAndSidebar();
      // The folder's entries come from Qt's file-system thread after the dialog shows.
      if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] { WidenForColumns(); });
    }
    QFileDialog::showEvent(event);
  }

 private:
  QTreeView* List() const { return findChild<QTreeView*>(QStringLiteral("treeView")); }

  // Qt gives the list's columns the widths of Latin samples ("128.88 GB", "10/29/81 02:02PM")
  // and the sidebar the width of its first place, so Japanese sizes, types and dates, or a
  // larger desktop font, are cut short while part of the list stays empty. Here every column
  // but the name's is as wide as what it shows, its heading included, and the name's column
  // takes the rest of the list; the sidebar is widened until its widest place fits.
  void FitColumnsAndSidebar() {
    if (QTreeView* list = List()) {
      QHeaderView* header = list->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(QHeaderView::ResizeToContents);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto* sidebar = findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sidebar == nullptr || splitter == nullptr || splitter->count() != 2 ||
        splitter->widget(0) != sidebar)
      return;
    const int needed = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth();
    QList<int> sizes = splitter->sizes();
    if (sizes.at(0) >= needed) return;
    sizes[1] = std::max(0, sizes.at(1) - (needed - sizes.at(0)));
    sizes[0] = needed;
    splitter->setSizes(sizes);
  }

  // Makes the dialog wider, as far as the screen allows, when the columns need more room than
  // the list has. Where even the screen is too narrow, the names keep their width and the list
  // scrolls sideways: no column is ever squeezed out by the others.
  void WidenForColumns() {
    QTreeView* list = List();
    if (list == nullptr || !isVisible()) return;
    QHeaderView* header = list->header();
    const QAbstractItemView* view = list;  // where sizeHintForColumn is public
    const int names = std::max(header->sectionSizeHint(0), view->sizeHintForColumn(0));
    int needed = names;
    for (int i = 1; i < header->count(); ++i) {
      if (!header->isSectionHidden(i)) needed += header->sectionSize(i);
    }
    const int missing = needed - list->viewport()->width();
    if (missing <= 0) return;
    const int room = screen()->availableGeometry().width() - (frameGeometry().width() - width());
    const int wider = std::min(width() + missing, std::max(width(), room));
    if (wider - width() < missing) {
      header->setSectionResizeMode(0, QHeaderView::Interactive);
      header->resizeSection(0, names);
    }
    resize(wider, height());
  }

  bool fitted_ = false;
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
