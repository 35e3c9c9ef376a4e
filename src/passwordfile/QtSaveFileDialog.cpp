// Qt's own file dialog as the save dialog: the folder check, no record of its past, and
// columns that fit what they show.
#include <unistd.h>

#include <algorithm>
#include <climits>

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

#include "core/Messages.h"
#include "passwordfile/CommonDialog.h"

namespace glyphmint {

namespace {

// True when the file's name has more bytes than its folder's file system allows in a name.
bool TooLongForItsFolder(const QFileInfo& file) {
  const long limit = ::pathconf(QFile::encodeName(file.absolutePath()).constData(), _PC_NAME_MAX);
  return QFile::encodeName(file.fileName()).size() > (limit > 0 ? limit : NAME_MAX);
}

// QFileDialog accepts a typed name in a folder that does not exist; this one refuses it
// and keeps the dialog open, as the save dialog must.
class PathCheckingFileDialog final : public QFileDialog {
 public:
  PathCheckingFileDialog(QWidget* parent, const QString& caption, bool pathMustExist)
      : QFileDialog(parent, caption), pathMustExist_(pathMustExist) {}

  void accept() override {
    const QStringList files = selectedFiles();
    // A folder is entered by QFileDialog itself; only a file name is looked at here.
    const QFileInfo info(files.isEmpty() ? QString() : files.first());
    if (!files.isEmpty() && !info.isDir()) {
      if (pathMustExist_ && !info.absoluteDir().exists()) {
        QMessageBox::warning(this, windowTitle(),
                             QDir::toNativeSeparators(info.absolutePath()) +
                                 u'\n' + QString::fromUtf8(msg::kPathNotFound));
        return;
      }
      // QFileDialog refuses a new name longer than the file system takes without a word,
      // so that Save seems to do nothing; the user is told instead.
      if (!info.exists() && TooLongForItsFolder(info)) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(msg::kBadFileName));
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

}  // namespace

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

std::optional<QString> QtSaveFileDialog::Ask(const SaveFileRequest& request) {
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

}  // namespace glyphmint
