#include "passwordfile/CommonDialog.h"
#include "support/FakeMessageBox.h"
#include "support/Contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>

#include "ScriptedSaveDialog.h"
#include "support/ScopedEnv.h"
#include "ui/WindowLook.h"

namespace glyphmint {
namespace {

using test::Contrast;

// Test texts write the NUL character as "~".
QString WithNuls(QString text) { return text.replace(QChar(u'~'), QChar(u'\0')); }

TEST(DialogFilterOf, ReplacesEverySeparatorAndEndsInOneNul) {
  const struct {
    const char* filter;
    const char* expected;
  } cases[] = {
      {kSaveDialogFilter, "テキストファイル(*.txt)~*.txt~すべてのファイル(*.*)~*.*~"},
      {"Text|*.txt|", "Text~*.txt~"},  // an ending separator gives no second NUL
      {"Text|*.txt", "Text~*.txt~"},
      {"", "~"},
      {"|", "~"},
      {"||", "~~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DialogFilterOf(QString(c.filter)), WithNuls(c.expected)) << c.filter;
}

TEST(NameFiltersOf, MakesQtFiltersFromThePairs) {
  const struct {
    const char* dialogFilter;
    QStringList expected;
  } cases[] = {
      {"テキストファイル(*.txt)~*.txt~すべてのファイル(*.*)~*.*~",
       {"テキストファイル(*.txt) (*.txt)", "すべてのファイル(*.*) (*)"}},
      {"Logs~*.log;*.txt~", {"Logs (*.log *.txt)"}},
      {"Logs (*.log *.txt)~*.log;*.txt~", {"Logs (*.log *.txt) (*.log *.txt)"}},
      {"~", {}},
      {"Text~*.txt~~Other~*~", {"Text (*.txt)"}},  // the list ends at an empty entry
      {"Text~", {}},                               // a description without a pattern
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameFiltersOf(WithNuls(c.dialogFilter)), c.expected) << c.dialogFilter;
}

class CommonDialogTest : public ::testing::Test {
 protected:
  // Set up as the main window sets up its save dialog.
  void Configure() {
    dlg.SetForm(&owner);
    dlg.SetDialogTitle(kSaveDialogTitle);
    dlg.SetFilter(kSaveDialogFilter);
    dlg.SetFilterIndex(kSaveDialogFilterIndex);
    dlg.SetFlags(kSaveDialogFlags);
    dlg.SetInitDir(QStringLiteral("/srv/start"));
    dlg.SetCancelError(false);
  }

  const SaveFileRequest& LastRequest() const { return dialog.requests.back(); }

  QWidget owner;
  test::ScriptedSaveDialog dialog;
  cCommonDlg dlg{dialog};
};

TEST_F(CommonDialogTest, AnUnconfiguredObjectAsksWithItsDefaults) {
  dlg.ShowSave();
  const SaveFileRequest& r = LastRequest();
  EXPECT_EQ(r.caption, "Open File");
  EXPECT_EQ(r.nameFilters, QStringList{"All Files (*.*) (*)"});
  EXPECT_EQ(r.directory, QDir::currentPath());
  EXPECT_EQ(r.defaultSuffix, "");
  EXPECT_FALSE(r.pathMustExist);
  EXPECT_FALSE(r.confirmOverwrite);
  EXPECT_EQ(r.owner, nullptr);
  EXPECT_EQ(dlg.DialogResult(), 0) << "cancelled";
}

TEST_F(CommonDialogTest, TheConfiguredDialogAsksForASaveName) {
  Configure();
  EXPECT_EQ(dlg.Filter(), "テキストファイル(*.txt)|*.txt|すべてのファイル(*.*)|*.*");
  EXPECT_EQ(dlg.Flags(), 0x280804);
  dlg.ShowSave();
  const SaveFileRequest& r = LastRequest();
  EXPECT_EQ(r.owner, &owner);
  EXPECT_EQ(r.caption, "名前を付けて保存");
  EXPECT_EQ(r.nameFilters, (QStringList{"テキストファイル(*.txt) (*.txt)", "すべてのファイル(*.*) (*)"}));
  EXPECT_EQ(r.selectedFilter, 0);
  EXPECT_EQ(r.directory, "/srv/start");
  EXPECT_EQ(r.fileName, "");
  EXPECT_EQ(r.defaultSuffix, "");
  EXPECT_FALSE(r.confirmOverwrite);
  EXPECT_TRUE(r.pathMustExist);
}

TEST_F(CommonDialogTest, FlagsAndFilterIndexGiveTheRequestedOptions) {
  Configure();
  const struct {
    std::int32_t flags;
    std::int16_t filterIndex;
    bool confirmOverwrite;
    bool pathMustExist;
    int selected;
  } cases[] = {
      {kSaveDialogFlags, 2, false, true, 1},
      {ofn::kOverwritePrompt, 1, true, false, 0},
      {ofn::kOverwritePrompt | ofn::kPathMustExist, 0, true, true, 0},
      {0, 3, false, false, 0},
      {0, -1, false, false, 0},
  };
  for (const auto& c : cases) {
    dlg.SetFlags(c.flags);
    dlg.SetFilterIndex(c.filterIndex);
    dlg.ShowSave();
    EXPECT_EQ(LastRequest().confirmOverwrite, c.confirmOverwrite) << c.flags;
    EXPECT_EQ(LastRequest().pathMustExist, c.pathMustExist) << c.flags;
    EXPECT_EQ(LastRequest().selectedFilter, c.selected) << c.filterIndex;
  }
}

TEST_F(CommonDialogTest, OnlyAConfirmedNameChangesFileName) {
  // No length is refused here: the system decides which paths it takes when the file opens.
  const QString longPath = "/home/u/" + QString(300, QChar(u'a'));
  const struct {
    const char* what;
    bool cancelError;
    std::optional<QString> answer;
    int result;
    QString fileName;
    bool cancelButton;
  } cases[] = {
      {"confirmed", false, QStringLiteral("/home/u/new.txt"), 1, "/home/u/new.txt", false},
      {"cancelled", false, std::nullopt, 0, "/home/u/pw.txt", false},
      {"cancelled, CancelError", true, std::nullopt, 0, "", true},
      {"dialog failed", false, test::ScriptedSaveDialog::kThrow, 0, "/home/u/pw.txt", false},
      {"a path of more than 255 characters", false, longPath, 1, longPath, false},
  };
  for (const auto& c : cases) {
    test::ScriptedSaveDialog script;
    cCommonDlg d(script);
    script.answers = {QStringLiteral("/home/u/pw.txt"), c.answer};
    d.ShowSave();
    ASSERT_EQ(d.DialogResult(), 1) << c.what;
    d.SetCancelError(c.cancelError);
    d.ShowSave();
    EXPECT_EQ(script.requests.back().fileName, "/home/u/pw.txt") << c.what;
    EXPECT_EQ(d.DialogResult(), c.result) << c.what;
    EXPECT_EQ(d.FileName(), c.fileName) << c.what;
    EXPECT_EQ(d.CancelButton(), c.cancelButton) << c.what;
  }
}

TEST_F(CommonDialogTest, ALongConfirmedPathFillsTheNextDialogWhole) {
  const QString longPath = "/home/u/" + QString(4000, QChar(u'a'));
  dialog.answers = {longPath, std::nullopt};
  dlg.ShowSave();
  dlg.ShowSave();
  ASSERT_EQ(dialog.requests.size(), 2u);
  EXPECT_EQ(dialog.requests[1].fileName, longPath);
  EXPECT_EQ(dlg.FileName(), longPath);
}

TEST_F(CommonDialogTest, ACancelKeepsTheLastConfirmedNameForTheNextDialog) {
  Configure();
  dialog.answers = {QStringLiteral("/home/u/pw.txt"), std::nullopt, std::nullopt};
  dlg.ShowSave();
  dlg.ShowSave();
  dlg.ShowSave();
  ASSERT_EQ(dialog.requests.size(), 3u);
  EXPECT_EQ(dialog.requests[0].fileName, "");
  EXPECT_EQ(dialog.requests[1].fileName, "/home/u/pw.txt");
  EXPECT_EQ(dialog.requests[2].fileName, "/home/u/pw.txt");
  EXPECT_EQ(dialog.requests[2].directory, "/srv/start");
}

// Runs `inspect` on the file dialog once it is shown modally by `ask`.
std::optional<QString> WithOpenDialog(const std::function<std::optional<QString>()>& ask,
                                      const std::function<void(QFileDialog&)>& inspect) {
  bool inspected = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!shown) return;  // the test then fails below
    inspected = true;
    inspect(*shown);
    if (shown->isVisible()) shown->reject();
  });
  timer.start(0);
  std::optional<QString> answer = ask();
  EXPECT_TRUE(inspected) << "the file dialog was never shown modally";
  return answer;
}

class QtSaveFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the program does at start-up: Qt's dialog writes no record of these tests' folders
    // into the config folder.
    ForgetQtSettings();
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath("old.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    request.caption = kSaveDialogTitle;
    request.nameFilters = NameFiltersOf(DialogFilterOf(kSaveDialogFilter));
    request.directory = dir.path();
    request.pathMustExist = true;
  }

  std::optional<QString> Ask(const std::function<void(QFileDialog&)>& inspect) {
    return WithOpenDialog([this] { return real.Ask(request); }, inspect);
  }

  QTemporaryDir dir;
  SaveFileRequest request;
  test::FakeMessageBox refusals;
  QtSaveFileDialog real{refusals};
};

TEST_F(QtSaveFileDialogTest, OpensInSaveModeWithTheRequestedSetUp) {
  const std::optional<QString> answer = Ask([&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), "名前を付けて保存");
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(d.nameFilters(), request.nameFilters);
    EXPECT_EQ(d.selectedNameFilter(), "テキストファイル(*.txt)");
    auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->nameFilters(), QStringList{"*.txt"}) << "the list shows what the filter's pattern picks";
    // The filters read as the program writes them, without Qt's patterns after them.
    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown.append(types->itemText(i));
    EXPECT_EQ(shown, (QStringList{"テキストファイル(*.txt)", "すべてのファイル(*.*)"}));
    EXPECT_EQ(types->currentText(), "テキストファイル(*.txt)");
    EXPECT_EQ(QDir(d.directory()).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(d.findChild<QLineEdit*>("fileNameEdit")->text(), "");
    EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(d.isModal());
  });
  EXPECT_EQ(answer, std::nullopt);  // rejected
}

TEST_F(QtSaveFileDialogTest, ShowsTheLastConfirmedPathInTheNameBox) {
  request.fileName = dir.filePath("old.txt");
  Ask([&](QFileDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("fileNameEdit")->text(), "old.txt");
    EXPECT_EQ(d.selectedFiles(), QStringList{dir.filePath("old.txt")});
  });
}

TEST_F(QtSaveFileDialogTest, AcceptsAnyNameInAnExistingFolderWithoutAQuestion) {
  const struct {
    QString typed;
    bool pathMustExist;
    bool accepted;
    const char* refusal;  // the text of the box that refuses the name; "" for none
  } cases[] = {
      {"old.txt", true, true, ""},  // an existing file: no overwrite question
      {"new.txt", true, true, ""},
      {"missing/new.txt", true, false, "指定されたパスが存在しません。"},
      {"missing/new.txt", false, true, ""},
      // Qt's own dialog refuses such a name without a word.
      {QString(300, u'n') + ".txt", true, false, "ファイル名が間違っています。"},
      // Fewer than 255 characters, but more bytes than a name may have.
      {QString("名前が長すぎるファイル").repeated(9) + ".txt", false, false, "ファイル名が間違っています。"},
  };
  for (const auto& c : cases) {
    request.pathMustExist = c.pathMustExist;
    refusals.calls.clear();
    bool stayedOpen = false;
    const std::optional<QString> answer = Ask([&](QFileDialog& d) {
      d.findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
      static_cast<QDialog&>(d).accept();  // as the Save button does
      stayedOpen = d.isVisible();
    });
    const QString path = dir.filePath(c.typed);
    SCOPED_TRACE(c.typed.left(40).toStdString());
    EXPECT_EQ(answer, c.accepted ? std::optional<QString>(path) : std::nullopt);
    EXPECT_EQ(stayedOpen, !c.accepted);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(refusals.calls.empty());
    } else {
      // The program's own box: its warning with OK alone, titled as the dialog.
      ASSERT_EQ(refusals.calls.size(), 1u);
      EXPECT_TRUE(QString::fromStdString(refusals.calls[0].text).endsWith(QString::fromUtf8(c.refusal)))
          << refusals.calls[0].text;
      EXPECT_EQ(refusals.calls[0].style, mb::kOk | mb::kIconWarning);
      EXPECT_EQ(refusals.calls[0].title, "名前を付けて保存");
    }
  }
}

// Qt's Japanese texts and locale, a font and a home folder for one test; all as before after it.
class JapaneseDesktop {
 public:
  // The sidebar shows the home folder by its name.
  explicit JapaneseDesktop(const QString& home) : home_("HOME", QFile::encodeName(home)) {
    loaded = translator_.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(&translator_);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  }
  ~JapaneseDesktop() {
    QApplication::setFont(oldFont_);
    QLocale::setDefault(oldLocale_);
    QCoreApplication::removeTranslator(&translator_);
  }
  JapaneseDesktop(const JapaneseDesktop&) = delete;
  JapaneseDesktop& operator=(const JapaneseDesktop&) = delete;

  void SetFontPoints(qreal points) {
    QFont font = oldFont_;
    font.setPointSizeF(points);
    QApplication::setFont(font);
  }
  qreal DefaultPoints() const { return oldFont_.pointSizeF(); }

  bool loaded = false;

 private:
  QTranslator translator_;
  const QLocale oldLocale_;
  const QFont oldFont_ = QApplication::font();
  test::ScopedEnv home_;
};

// Qt sizes the list's columns for Latin samples and the sidebar for its first place; in
// Japanese ("3 バイト", "平文テキストドキュメント", "2024/03/05 7:08") and with a larger
// desktop font that cut them short while a third of the list stayed empty. Looked at once the
// folder's entries are in: no heading and no entry is cut, and the columns fill the list.
TEST_F(QtSaveFileDialogTest, ColumnsAndSidebarAreAsWideAsWhatTheyShow) {
  const QString home = dir.filePath("やまだ-たろう-documents");
  ASSERT_TRUE(QDir().mkpath(home));
  {
    QFile f(dir.filePath("passwords.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Ab3$xyZ9\t2024/03/05\t7:08:09\r\n");
  }
  JapaneseDesktop desktop(home);
  ASSERT_TRUE(desktop.loaded) << "Qt's Japanese texts come from qt6-translations-l10n";

  for (const qreal points : {desktop.DefaultPoints(), 14.0}) {
    SCOPED_TRACE(points);
    desktop.SetFontPoints(points);
    Ask([&](QFileDialog& d) {
      auto* list = d.findChild<QTreeView*>("treeView");
      auto* sidebar = d.findChild<QListView*>("sidebar");
      ASSERT_TRUE(list != nullptr && sidebar != nullptr);
      const QAbstractItemView* view = list;
      const QModelIndex root = list->rootIndex();
      const QHeaderView* header = list->header();
      // What is cut short, one line each; empty when everything fits.
      const auto cut = [&] {
        std::string found;
        for (int column = 0; column < header->count(); ++column) {
          const QString heading = list->model()->headerData(column, Qt::Horizontal).toString();
          const int width = header->sectionSize(column);
          if (width < header->sectionSizeHint(column))
            found += "heading " + heading.toStdString() + ": " + std::to_string(width) + "\n";
          for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex entry = list->model()->index(row, column, root);
            if (width < view->sizeHintForIndex(entry).width())
              found += heading.toStdString() + " " + entry.data().toString().toStdString() + ": " +
                       std::to_string(width) + " < " + std::to_string(view->sizeHintForIndex(entry).width()) + "\n";
          }
        }
        if (header->length() < list->viewport()->width()) found += "part of the list stays empty\n";
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
          const QModelIndex place = sidebar->model()->index(row, 0);
          if (sidebar->visualRect(place).left() + sidebar->sizeHintForIndex(place).width() >
              sidebar->viewport()->width())
            found += "place " + place.data().toString().toStdString() + "\n";
        }
        return found;
      };
      // Three entries (the home folder, old.txt and passwords.txt) with their sizes and types;
      // the widths follow them in later passes of the event loop.
      (void)QTest::qWaitFor([&] {  // the checks below say what is wrong when the wait ends unmet
        return list->model()->rowCount(root) == 3 &&
               list->model()->index(1, 2, root).data().toString() != "" && cut().empty();
      });
      ASSERT_EQ(list->model()->rowCount(root), 3);
      EXPECT_EQ(cut(), "");
      // Every word of the list in Japanese: the folder's type too.
      EXPECT_EQ(list->model()->index(0, 2, root).data().toString(), "フォルダ");
    });
  }

}

// At twice the size with a desktop theme's fonts and margins (CTest runs these tests so too:
// passwordfile_dialog_at_2x_*), or with a larger desktop font, Qt's dialog opened wider than a
// 1280-pixel screen, its frame's close button out of reach, even in a folder of short names.
TEST_F(QtSaveFileDialogTest, StaysWithinTheScreensAvailableArea) {
  JapaneseDesktop desktop(dir.path());
  for (const qreal points : {desktop.DefaultPoints(), 14.0}) {
    SCOPED_TRACE(points);
    desktop.SetFontPoints(points);
    Ask([&](QFileDialog& d) {
      auto* list = d.findChild<QTreeView*>("treeView");
      ASSERT_NE(list, nullptr);
      // The folder's entries, and the widening for their columns, come after the dialog shows.
      (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; });
      QApplication::processEvents();
      const QRect room = d.screen()->availableGeometry();
      EXPECT_TRUE(room.contains(d.frameGeometry()))
          << d.frameGeometry().x() << "," << d.frameGeometry().y() << " " << d.frameGeometry().width() << "x"
          << d.frameGeometry().height() << " on " << room.width() << "x" << room.height();
    });
  }
}

// A desktop's style draws the focus in its highlight, which dark themes leave near the
// window's colour (qt6ct's darker scheme and Adwaita's dark style: 1.5 to 1.8:1 on the name
// box). Opened from a window of the program's look, the dialog shows it as that window does.
// The focus indicator is what changes along a control's edges when it takes the focus; in the
// middle of each side, the part of it that stands out most must stand 3:1 against the
// dialog's window. CTest runs this in the light look and in both dark ones
// (passwordfile_dialog_at_2x_*).
TEST_F(QtSaveFileDialogTest, FocusStandsOutFromTheWindowInTheOwnersLook) {
  QWidget owner;
  ApplyWindowLook(&owner);
  request.owner = &owner;
  Ask([&](QFileDialog& d) {
    auto* name = d.findChild<QLineEdit*>("fileNameEdit");
    auto* list = d.findChild<QTreeView*>("treeView");
    auto* sidebar = d.findChild<QListView*>("sidebar");
    auto* folders = d.findChild<QComboBox*>("lookInCombo");
    auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(name != nullptr && list != nullptr && sidebar != nullptr && folders != nullptr && buttons != nullptr);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    const QRgb window = d.palette().color(QPalette::Window).rgb();
    const auto picture = [&](QWidget* focused, QWidget* shown) {
      focused->setFocus(Qt::TabFocusReason);
      (void)QTest::qWaitFor([&] { return focused->hasFocus(); });
      QApplication::processEvents();
      return d.grab(QRect(shown->mapTo(&d, QPoint(0, 0)), shown->size())).toImage();
    };
    for (const auto& [control, other] : {std::pair<QWidget*, QWidget*>{name, list}, {list, name}, {sidebar, name},
                                         {folders, name}, {cancel, name}}) {
      SCOPED_TRACE(control->objectName().toStdString());
      const QImage without = picture(other, control);
      const QImage with = picture(control, control);
      ASSERT_TRUE(control->hasFocus());
      ASSERT_EQ(with.size(), without.size());
      const int depth = static_cast<int>(std::ceil(8 * with.devicePixelRatio()));  // eight pixels in
      const int w = with.width();
      const int h = with.height();
      // From the edge inwards at the middle of the top, bottom, left and right sides.
      const struct {
        const char* side;
        QPoint start, inwards;
      } sides[] = {{"top", {w / 2, 0}, {0, 1}},
                   {"bottom", {w / 2, h - 1}, {0, -1}},
                   {"left", {0, h / 2}, {1, 0}},
                   {"right", {w - 1, h / 2}, {-1, 0}}};
      for (const auto& side : sides) {
        double best = 0;  // 0 when the focus changes nothing on this side
        for (int i = 0; i < depth; ++i) {
          const QPoint at = side.start + side.inwards * i;
          const QRgb shown = with.pixel(at);
          if (shown != without.pixel(at)) best = std::max(best, Contrast(shown, window));
        }
        EXPECT_GE(best, 3.0) << side.side << " (0: the focus does not show there)";
      }
    }
  });
}

// Qt's file dialog would keep the folders it visited, the last one and its sidebar's places in
// QtProject.conf under the user's config folder, and read them back the next time. One save
// through the real dialog, in a process whose HOME and XDG folders are the test's own, leaves
// nothing under HOME, and a QtProject.conf that another program left there is neither read
// nor changed.
TEST(QtSaveFileDialogFootprint, OneSaveThroughTheDialogLeavesNoRecordUnderHome) {
  for (const bool qtSettingsThere : {false, true}) {
    SCOPED_TRACE(qtSettingsThere ? "with another program's QtProject.conf" : "in an empty home");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath("home");
    const QString out = dir.filePath("out");
    const QString runtime = dir.filePath("runtime");
    // A folder that the earlier program's dialog visited: Qt shows only places that exist.
    const QString secret = dir.filePath("secret");
    for (const QString& folder : {home, out, runtime, secret}) ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    const QByteArray earlier = "[FileDialog]\nhistory=" + secretUrl + "\nlastVisited=" + secretUrl +
                               "\nshortcuts=" + secretUrl + "\nviewMode=List\n";
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    const QString qtSettings = home + "/.config/QtProject.conf";
    if (qtSettingsThere) {
      ASSERT_TRUE(QDir().mkpath(home + "/.config"));
      QFile f(qtSettings);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(earlier);
    }

    QProcess save;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_STATE_HOME", home + "/.local/state");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    save.setProcessEnvironment(env);
    save.start(SAVE_THROUGH_DIALOG, {out, "pw.txt"});
    ASSERT_TRUE(save.waitForFinished(30000));
    const QString shown = QString::fromLocal8Bit(save.readAllStandardOutput());
    ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();

    QFile saved(out + "/pw.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("Ab3$xyZ9\t")) << "the save went through";
    EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("view detail")) << "Qt's own default, not the earlier list view: " << shown.toStdString();
    QStringList left;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) left.append(QDir(home).relativeFilePath(it.next()));
    left.sort();
    EXPECT_EQ(left.join(", ").toStdString(), qtSettingsThere ? ".config, .config/QtProject.conf" : "");
    if (qtSettingsThere) {
      QFile f(qtSettings);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll().toStdString(), earlier.toStdString());
    }
  }
}

}  // namespace
}  // namespace glyphmint
