// Qt's own file dialog as the save dialog: the folder check, no record of its past, and
// columns that fit what they show.
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QMoveEvent>
#include <QFileIconProvider>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include "core/MessageBox.h"
#include "core/Messages.h"
#include "passwordfile/CommonDialog.h"

namespace glyphmint {

namespace {

// True when the file's name has more bytes than its folder's file system allows in a name.
bool TooLongForItsFolder(const QFileInfo& file) {
  const long limit = ::pathconf(QFile::encodeName(file.absolutePath()).constData(), _PC_NAME_MAX);
  return QFile::encodeName(file.fileName()).size() > (limit > 0 ? limit : NAME_MAX);
}

// The words of the list's type column in the language of Qt's own texts. Qt takes "Folder",
// "Drive" and "Alias" from a context that its Japanese translation lacks, so they showed in
// English among Japanese columns; the file dialog's own context has them. A file's type is
// its kind's name from the shared MIME database, in the user's language.
class TranslatedTypes final : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QCoreApplication::translate("QFileDialog", "Drive");
    if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
    if (info.isSymLink() && !info.exists()) return QCoreApplication::translate("QFileDialog", "Alias");
    return QFileIconProvider::type(info);
  }
};

// QFileDialog accepts a typed name in a folder that does not exist; this one refuses it
// and keeps the dialog open, as the save dialog must. Its refusals are the program's own
// message boxes.
class PathCheckingFileDialog final : public QFileDialog {
 public:
  PathCheckingFileDialog(QWidget* parent, const QString& caption, bool pathMustExist, MessageBoxService& refusals)
      : QFileDialog(parent, caption), pathMustExist_(pathMustExist), refusals_(refusals) {
    setIconProvider(&types_);
  }

  void accept() override {
    const QStringList files = selectedFiles();
    // A folder is entered by QFileDialog itself; only a file name is looked at here.
    const QFileInfo info(files.isEmpty() ? QString() : files.first());
    if (!files.isEmpty() && !info.isDir()) {
      if (pathMustExist_ && !info.absoluteDir().exists()) {
        Refuse(QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral("\r\n") +
               QString::fromUtf8(msg::kPathNotFound));
        return;
      }
      // QFileDialog refuses a new name longer than the file system takes without a word,
      // so that Save seems to do nothing; the user is told instead.
      if (!info.exists() && TooLongForItsFolder(info)) {
        Refuse(QString::fromUtf8(msg::kBadFileName));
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
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] {
          WidenForColumns();
          KeepOnScreen();
        });
    }
    QFileDialog::showEvent(event);
    KeepOnScreen();
  }

  // The window system frames the dialog after it shows, and moves it then: the frame's real
  // size decides again.
  void moveEvent(QMoveEvent* event) override {
    QFileDialog::moveEvent(event);
    if (isVisible() && FrameMargins() != placedWithFrame_) KeepOnScreen();
  }

 private:
  QTreeView* List() const { return findChild<QTreeView*>(QStringLiteral("treeView")); }

  // Qt gives the list's columns the widths of Latin samples ("128.88 GB", "10/29/81 02:02PM")
  // and the sidebar the width of its first place, so Japanese sizes, types and dates, or a
  // larger desktop font, are cut short while part of the list stays empty. Here every column
  // but the name's is as wide as what it shows, its heading included, and the name's column
  // takes the rest of the list; the sidebar is widened until its widest place fits.
  void Refuse(const QString& text) {
    refusals_.Show(text.toStdString(), mb::kOk | mb::kIconWarning, windowTitle().toStdString());
  }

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

  // Keeps the whole dialog, its frame included, within the screen's available area. Qt sizes it
  // for what it holds, and with a theme's larger fonts and margins at twice the size that was
  // wider than a 1280-pixel screen, the frame's close button out of reach. A dialog too large
  // lets its layout squeeze what it holds to the room there is. Before the window system has
  // framed the dialog its frame is taken to be as wide as its owner's.
  void KeepOnScreen() {
    const QScreen* where = screen();
    if (where == nullptr) return;
    const QRect room = where->availableGeometry();
    placedWithFrame_ = FrameMargins();
    QMargins frame = placedWithFrame_;
    if (frame.isNull() && parentWidget() != nullptr) frame = FrameMargins(parentWidget()->window());
    const QSize most = room.size().shrunkBy(frame);
    if (width() > most.width() || height() > most.height()) {
      if (layout() != nullptr) layout()->setSizeConstraint(QLayout::SetNoConstraint);
      setMinimumSize(std::min(minimumWidth(), most.width()), std::min(minimumHeight(), most.height()));
      resize(std::min(width(), most.width()), std::min(height(), most.height()));
    }
    const QRect inside = room.marginsRemoved(frame);
    const int left = std::clamp(x() + frame.left(), inside.left(), std::max(inside.left(), inside.right() - width() + 1));
    const int top = std::clamp(y() + frame.top(), inside.top(), std::max(inside.top(), inside.bottom() - height() + 1));
    // move() places the frame's top-left corner.
    move(left - frame.left(), top - frame.top());
  }

  // How far the window system's frame reaches out of a window on each side.
  QMargins FrameMargins(const QWidget* w = nullptr) const {
    if (w == nullptr) w = this;
    const QRect inner = w->geometry();
    const QRect outer = w->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }

  QMargins placedWithFrame_;
  bool fitted_ = false;
  bool pathMustExist_;
  MessageBoxService& refusals_;
  TranslatedTypes types_;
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
  PathCheckingFileDialog dialog(request.owner, request.caption, request.pathMustExist, refusals_);
  // The filters show their descriptions as they are written, without Qt's patterns after them.
  QFileDialog::Options options = QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;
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
  // The dialog looks as its owner does. The desktop's style draws the focus in its highlight,
  // which dark themes leave at less than 2:1 against the window; the owner's style (the
  // program's window look) shows it at 3:1 in every palette. A widget's style does not pass to
  // the widgets in it, so each of the dialog's takes it.
  if (request.owner != nullptr) {
    QStyle* look = request.owner->window()->style();
    dialog.setStyle(look);
    for (QWidget* w : dialog.findChildren<QWidget*>()) w->setStyle(look);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(files.first());
}

}  // namespace glyphmint
