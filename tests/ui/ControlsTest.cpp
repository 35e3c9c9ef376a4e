#include <QClipboard>
#include <QMenu>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>

#include "UiFixture.h"
#include "ui/QtMessageBox.h"
#include "ui/WindowLook.h"

namespace glyphmint::test {
namespace {

TEST(SwitchCheckBox, EveryChangeOfTheBoxGoesThroughTheRule) {
  QWidget parent;
  SwitchCheckBox box("x", "!", &parent);
  box.setTristate(true);
  int runs = 0;
  box.SetClickRule([&] { ++runs; });
  box.SetValue(kMixed);
  EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(runs, 1);
  box.SetValue(kMixed);
  EXPECT_EQ(runs, 1) << "the same value runs nothing";
  box.click();
  EXPECT_EQ(box.Value(), kChecked) << "a click turns mixed into checked";
  box.setChecked(false);
  EXPECT_EQ(box.Value(), kCleared);
  EXPECT_EQ(runs, 3);
}

TEST(CUpDown32, EveryOptionWorksThroughTheControl) {
  const QLocale oldDefault;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  enum Arrow { kUp, kDown };
  const struct {
    const char* name;
    int min, max, pos;
    short iLR, iVH;
    bool hex, thousands, wrap;
    const char* typed;  // the buddy's text before the clicks; nullptr leaves what Create wrote
    std::vector<Arrow> clicks;
    const char* first;  // what Create writes into the buddy
    const char* after;
    int position;
  } cases[] = {
      {"stops at the top", 5, 12, 11, 0, 0, false, false, false, nullptr, {kUp, kUp}, "11", "12", 12},
      {"stops at the bottom", 5, 12, 5, 0, 0, false, false, false, nullptr, {kDown}, "5", "5", 5},
      {"starts from the shown text", 5, 12, 5, 0, 0, false, false, false, "9", {kUp}, "5", "10", 10},
      {"first place kept in range", 5, 12, 40, 0, 0, false, false, false, nullptr, {}, "12", "12", 12},
      {"wraps past the top", 5, 12, 12, 0, 0, false, false, true, nullptr, {kUp}, "12", "5", 5},
      {"wraps past the bottom", 5, 12, 5, 0, 0, false, false, true, nullptr, {kDown, kDown}, "5", "11", 11},
      {"hexadecimal", 0, 300, 254, 0, 0, true, false, false, nullptr, {kUp}, "FE", "FF", 255},
      {"reads hexadecimal", 0, 300, 0, 0, 0, true, false, false, "1a", {kUp}, "0", "1B", 27},
      {"thousands grouped", 0, 5000, 999, 0, 0, false, true, false, nullptr, {kUp}, "999", "1,000", 1000},
      {"grouped text kept", 0, 5000, 1000, 0, 0, false, true, false, nullptr, {kUp}, "1,000", "1,001", 1001},
      {"plain without grouping", 0, 5000, 999, 0, 0, false, false, false, nullptr, {kUp}, "999", "1000", 1000},
      {"horizontal", 5, 12, 7, 0, 1, false, false, false, nullptr, {kUp, kDown, kDown}, "7", "6", 6},
      {"at the left edge", 5, 12, 7, 1, 0, false, false, false, nullptr, {kUp}, "7", "8", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    auto* buddy = new QLineEdit(&parent);
    buddy->setGeometry(10, 20, 100, 22);
    CUpDown32 spin;
    ASSERT_TRUE(spin.Create({.hwndParent = &parent,
                             .hwndBuddy = buddy,
                             .nMin = c.min,
                             .nMax = c.max,
                             .nPos = c.pos,
                             .iLR = c.iLR,
                             .iVH = c.iVH,
                             .bHex = c.hex,
                             .bThousands = c.thousands,
                             .bWrap = c.wrap,
                             .Width = 17,
                             .Height = 5}));
    auto* control = qobject_cast<UpDownControl*>(spin.hwnd());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(buddy->text(), c.first);
    // Buddy and control share the buddy's place, the control at the chosen edge, as tall as it.
    EXPECT_EQ(buddy->geometry().united(control->geometry()), QRect(10, 20, 100, 22));
    EXPECT_EQ(control->geometry().left(), c.iLR == 0 ? 10 + 100 - 17 : 10);
    EXPECT_EQ(control->height(), 22);
    // Up over down; for the horizontal form right of left.
    EXPECT_EQ(control->UpButton()->arrowType(), c.iVH == 0 ? Qt::UpArrow : Qt::RightArrow);
    EXPECT_EQ(control->DownButton()->arrowType(), c.iVH == 0 ? Qt::DownArrow : Qt::LeftArrow);
    parent.show();
    if (c.iVH == 0) {
      EXPECT_LT(control->UpButton()->y(), control->DownButton()->y());
    } else {
      EXPECT_GT(control->UpButton()->x(), control->DownButton()->x());
    }
    if (c.typed != nullptr) buddy->setText(c.typed);
    for (const Arrow arrow : c.clicks) {
      QTest::mouseClick(arrow == kUp ? control->UpButton() : control->DownButton(), Qt::LeftButton);
    }
    EXPECT_EQ(buddy->text(), c.after);
    EXPECT_EQ(control->Position(), c.position);
    spin.Destroy();
    EXPECT_EQ(spin.hwnd(), nullptr);
    EXPECT_TRUE(parent.findChildren<UpDownControl*>().isEmpty());
  }
  QLocale::setDefault(oldDefault);
}

TEST(CUpDown32, WithoutABuddyOnlyThePositionMoves) {
  QWidget parent;
  CUpDown32 spin;
  ASSERT_TRUE(spin.Create(
      {.hwndParent = &parent, .nMin = 5, .nMax = 12, .nPos = 8, .Left = 3, .Top = 4, .Width = 17, .Height = 30}));
  auto* control = qobject_cast<UpDownControl*>(spin.hwnd());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->geometry(), QRect(3, 4, 17, 30)) << "the first rectangle stays without a buddy";
  parent.show();
  QTest::mouseClick(control->UpButton(), Qt::LeftButton);
  EXPECT_EQ(control->Position(), 9);
  EXPECT_FALSE(spin.Create({.nMin = 5, .nMax = 12, .nPos = 8, .Width = 17, .Height = 30}));
  EXPECT_EQ(spin.hwnd(), nullptr) << "a failed Create leaves no control";
}

TEST(ResultBox, RefusesTheHundredthCharacterHoweverItArrives) {
  QWidget parent;
  ResultBox box(&parent);
  parent.show();
  box.setFocus();
  box.SetText(QString(98, 'a'));
  box.moveCursor(QTextCursor::End);
  QTest::keyClicks(&box, "bcd");
  EXPECT_EQ(box.Text(), QString(98, 'a') + "b");

  box.SetText("xy");
  QApplication::clipboard()->setText(QString(150, 'p'));
  box.moveCursor(QTextCursor::End);
  box.paste();
  EXPECT_EQ(box.Text().size(), 99);
  EXPECT_TRUE(box.Text().startsWith("xyp"));

  // Replacing a selection makes room for what replaces it.
  box.selectAll();
  box.paste();
  EXPECT_EQ(box.Text(), QString(99, 'p'));

  box.SetText(QString(99, 'q'));
  box.moveCursor(QTextCursor::End);
  box.insertPlainText("zz");  // a path that bypasses the key and paste handling
  EXPECT_EQ(box.Text(), QString(99, 'q'));
}

// What the box and the clipboard hold after an edit on "12" wholly selected, with "7" on the
// clipboard before it.
std::pair<QString, QString> AfterEdit(LengthBox& box, const std::function<void()>& edit) {
  box.setText("12");
  box.selectAll();
  QApplication::clipboard()->setText("7");
  edit();
  return {box.text(), QApplication::clipboard()->text()};
}

TEST(LengthBox, EditingMenuOffersWhatWorksWithKeysThatWork) {
  QWidget window;
  LengthBox box(&window);
  window.show();
  box.setFocus();
  const std::unique_ptr<QMenu> menu(box.EditingMenu());
  std::set<QString> offered;
  for (QAction* item : menu->actions()) {
    if (item->isSeparator()) continue;
    SCOPED_TRACE(item->objectName().toStdString());
    offered.insert(item->objectName());
    EXPECT_EQ(item->menu(), nullptr) << "a menu of characters the box does not take";
    const QString written = item->text().section(u'\t', 1);
    if (written.isEmpty()) continue;
    const QKeySequence key = QKeySequence::fromString(written, QKeySequence::NativeText);
    ASSERT_EQ(key.count(), 1) << written.toStdString();
    // The key beside the item does in the box what the item does, and does something. The menu
    // is the one that the box would show at that moment: its items are enabled by what it holds.
    const auto byItem = AfterEdit(box, [&] {
      const std::unique_ptr<QMenu> now(box.EditingMenu());
      QAction* same = now->findChild<QAction*>(item->objectName());
      ASSERT_NE(same, nullptr);
      same->trigger();
    });
    const auto byKey = AfterEdit(box, [&] { QTest::keyClick(&box, key[0].key(), key[0].keyboardModifiers()); });
    EXPECT_EQ(byKey, byItem) << written.toStdString();
    EXPECT_NE(byItem, std::make_pair(QString("12"), QString("7"))) << "the item does nothing";
  }
  // The edits that work in a text box, the four with their keys.
  EXPECT_EQ(offered, (std::set<QString>{"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete",
                                        "select-all"}));
  int keyed = 0;
  for (QAction* item : menu->actions()) keyed += item->text().contains(u'\t') ? 1 : 0;
  EXPECT_EQ(keyed, 4) << "cut, copy, paste and delete";
}

TEST(QtClipboard, PutsThePlainTextAndThePasswordHint) {
  QtClipboard clipboard;
  clipboard.SetPasswordText("s3cr=t!");
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), "s3cr=t!");
  EXPECT_EQ(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
}

// Answers the message box that is about to open by pressing one of its buttons.
void AnswerNextBox(std::function<void(QMessageBox*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    answer(box);
  });
}

// The box's buttons as the user sees them, from left to right.
std::vector<QPushButton*> LeftToRight(QMessageBox* box) {
  std::vector<QPushButton*> buttons;
  for (QAbstractButton* b : box->buttons()) buttons.push_back(qobject_cast<QPushButton*>(b));
  std::sort(buttons.begin(), buttons.end(),
            [box](QWidget* a, QWidget* b) { return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x(); });
  return buttons;
}

struct Buttons {
  int style;
  std::vector<QString> shown;  // from left to right
};

const Buttons kEveryButtonSet[] = {
    {mb::kOk, {"OK(&O)"}},
    {mb::kOkCancel, {"OK(&O)", "キャンセル(&C)"}},
    {mb::kAbortRetryIgnore, {"中止(&A)", "再試行(&R)", "無視(&I)"}},
    {mb::kRetryCancel, {"再試行(&R)", "キャンセル(&C)"}},
};

// Checks that the box shows the set's buttons in its order, all alike without an icon, the
// first the default.
void ExpectButtonsInOrder(QMessageBox* box, const Buttons& set) {
  const std::vector<QPushButton*> buttons = LeftToRight(box);
  ASSERT_EQ(buttons.size(), set.shown.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->text(), set.shown[i]) << i;
    EXPECT_TRUE(buttons[i]->icon().isNull()) << buttons[i]->text().toStdString();
  }
  EXPECT_EQ(box->defaultButton(), buttons.front()) << "the first button is the default";
}

TEST(QtMessageBox, ShowsTheStyleAndReportsTheButtonPressed) {
  struct Case {
    int style;
    QMessageBox::Icon icon;
    std::size_t press;  // from the left
    int result;
  };
  const Case cases[] = {
      {mb::kOk, QMessageBox::NoIcon, 0, mb::kIdOk},
      {mb::kOkCancel, QMessageBox::NoIcon, 1, mb::kIdCancel},
      {mb::kOkCancel, QMessageBox::NoIcon, 0, mb::kIdOk},
      {mb::kAbortRetryIgnore | mb::kIconWarning, QMessageBox::Warning, 2, mb::kIdIgnore},
      {mb::kAbortRetryIgnore | mb::kIconWarning, QMessageBox::Warning, 1, mb::kIdRetry},
      {mb::kAbortRetryIgnore | mb::kIconWarning, QMessageBox::Warning, 0, mb::kIdAbort},
      {mb::kRetryCancel | mb::kIconWarning, QMessageBox::Warning, 0, mb::kIdRetry},
      {mb::kRetryCancel | mb::kIconWarning, QMessageBox::Warning, 1, mb::kIdCancel},
      {mb::kOk | mb::kIconError, QMessageBox::Critical, 0, mb::kIdOk},
  };
  QtMessageBox service;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " pressing " << c.press);
    AnswerNextBox([&c](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "ディスク エラー");
      EXPECT_EQ(box->text(), "一行目\n二行目");
      EXPECT_EQ(box->icon(), c.icon);
      for (const Buttons& set : kEveryButtonSet) {
        if (set.style == (c.style & mb::kButtonMask)) ExpectButtonsInOrder(box, set);
      }
      LeftToRight(box).at(c.press)->click();
    });
    EXPECT_EQ(service.Show("一行目\r\n二行目", c.style, "ディスク エラー"), c.result);
  }
}

TEST(QtMessageBox, ALongPathWrapsWithinTheScreen) {
  // A folder's name may be 255 bytes without a space: the box breaks such a run where it must,
  // as Windows' boxes do, rather than cut it off or grow past the screen.
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"one long name", "/home/user/" + std::string(250, 'x') + "/passwords"},
      {"many long names", [] {
         std::string path;
         for (int i = 0; i < 12; ++i) path += "/folder_" + std::to_string(i) + std::string(180, 'y');
         return path;
       }()},
      {"a name with separate accents", "/home/" + [] {
         std::string name;
         for (int i = 0; i < 60; ++i) name += "e\u0301";  // as names written on macOS have them
         return name;
       }()},
      {"Japanese names", [] {
         std::string path;
         for (int i = 0; i < 20; ++i) path += "/とても長いフォルダの名前" + std::to_string(i);
         return path;
       }()},
  };
  QtMessageBox service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromStdString(c.path) + "\nパスが見つかりません。";
    AnswerNextBox([&](QMessageBox* box) {
      QApplication::processEvents();
      const QRect room = box->screen()->availableGeometry();
      EXPECT_TRUE(room.contains(box->frameGeometry())) << "the box reaches past the screen";
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      const QRect drawn = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                                            Qt::TextWordWrap, label->text());
      EXPECT_LE(drawn.width(), label->contentsRect().width()) << "the text is cut at the right";
      EXPECT_LE(drawn.height(), label->contentsRect().height()) << "the text is cut at the bottom";
      // What it shows is the path, every character in its place; only breaks of no width come
      // between.
      EXPECT_EQ(label->text().remove(QChar(0x200B)), text);
      EXPECT_FALSE(label->text().contains(QString(QChar(0x200B)) + QChar(0x301))) << "an accent parted from its letter";
      LeftToRight(box).at(0)->click();
    });
    service.Show(text.toStdString(), mb::kOk | mb::kIconWarning, "名前を付けて保存");
  }
}

// Desktops order dialog buttons by their roles, each its own way, and some put icons on the
// standard buttons: the platform theme gives these hints to the base style under the window's
// style, which the boxes carry. The boxes look the same on every one.
class DesktopStyle final : public QProxyStyle {
 public:
  explicit DesktopStyle(QDialogButtonBox::ButtonLayout layout)
      : QProxyStyle(QStyleFactory::create("Fusion")), layout_(layout) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonLayout) return layout_;
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  QDialogButtonBox::ButtonLayout layout_;
};

TEST(QtMessageBox, ButtonsKeepTheirOrderAndLookOnEveryDesktop) {
  auto* windowStyle = qobject_cast<QProxyStyle*>(WindowStyle());
  ASSERT_NE(windowStyle, nullptr);
  QtMessageBox service;
  for (const auto layout : {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
                            QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
    windowStyle->setBaseStyle(new DesktopStyle(layout));
    for (const Buttons& set : kEveryButtonSet) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << ", style " << set.style);
      AnswerNextBox([&set](QMessageBox* box) {
        ExpectButtonsInOrder(box, set);
        box->defaultButton()->click();
      });
      service.Show("q", set.style, "t");
    }
  }
  windowStyle->setBaseStyle(QStyleFactory::create("Fusion"));
}

// Alt with a button's key, or the key alone as in any message box, presses that button.
TEST(QtMessageBox, EveryButtonAnswersToItsAccessKey) {
  const struct {
    int style;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int result;
  } cases[] = {
      {mb::kOk, Qt::Key_O, Qt::AltModifier, mb::kIdOk},
      {mb::kOkCancel, Qt::Key_C, Qt::AltModifier, mb::kIdCancel},
      {mb::kOkCancel, Qt::Key_O, Qt::AltModifier, mb::kIdOk},
      {mb::kAbortRetryIgnore, Qt::Key_A, Qt::AltModifier, mb::kIdAbort},
      {mb::kAbortRetryIgnore, Qt::Key_R, Qt::AltModifier, mb::kIdRetry},
      {mb::kAbortRetryIgnore, Qt::Key_I, Qt::AltModifier, mb::kIdIgnore},
      {mb::kAbortRetryIgnore, Qt::Key_I, Qt::NoModifier, mb::kIdIgnore},
      {mb::kRetryCancel, Qt::Key_R, Qt::AltModifier, mb::kIdRetry},
      {mb::kRetryCancel, Qt::Key_C, Qt::AltModifier, mb::kIdCancel},
      // Shift held with Alt, as on Windows.
      {mb::kOkCancel, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, mb::kIdCancel},
      {mb::kAbortRetryIgnore, Qt::Key_I, Qt::AltModifier | Qt::ShiftModifier, mb::kIdIgnore},
  };
  QtMessageBox service;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", key " << c.key);
    AnswerNextBox([&c](QMessageBox* box) {
      box->activateWindow();  // access keys act in the active window
      ASSERT_TRUE(QTest::qWaitForWindowActive(box));
      QTest::keyClick(box, c.key, c.modifiers);
      if (!QTest::qWaitFor([box] { return !box->isVisible(); })) {
        ADD_FAILURE() << "the key pressed no button";
        box->buttons().front()->click();
      }
    });
    EXPECT_EQ(service.Show("q", c.style | mb::kIconWarning, "t"), c.result);
  }
}

// A button's key pressed alone answers at once: Enter typed right after it cannot press the
// default button in its place.
TEST(QtMessageBox, AKeyAloneAnswersBeforeTheNextKey) {
  const struct {
    int style;
    Qt::Key key;
    int result;
  } cases[] = {
      {mb::kOkCancel, Qt::Key_C, mb::kIdCancel},
      {mb::kAbortRetryIgnore, Qt::Key_R, mb::kIdRetry},
      {mb::kAbortRetryIgnore, Qt::Key_I, mb::kIdIgnore},
  };
  QtMessageBox service;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", key " << c.key);
    AnswerNextBox([&c](QMessageBox* box) {
      QTest::keyClick(box, c.key);
      if (box->isVisible()) QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(service.Show("q", c.style | mb::kIconWarning, "t"), c.result);
  }
}

TEST(QtMessageBox, EscAnswersCancelButNeverAbort) {
  QtMessageBox service;
  AnswerNextBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(service.Show("q", mb::kOkCancel, "Glyphmint"), mb::kIdCancel);

  AnswerNextBox([](QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    EXPECT_TRUE(box->isVisible()) << "Esc and close leave an Abort/Retry/Ignore box open";
    LeftToRight(box).at(1)->click();  // Retry
  });
  EXPECT_EQ(service.Show("q", mb::kAbortRetryIgnore | mb::kIconWarning, "t"), mb::kIdRetry);
}

// A box whose loop ends without an answer (the application is quitting) never answers Abort,
// which would end the program on the spot and skip the normal unload.
TEST(QtMessageBox, EndedWithoutAnAnswerGoesOn) {
  QtMessageBox service;
  const struct {
    int style;
    int result;
  } cases[] = {{mb::kAbortRetryIgnore | mb::kIconWarning, mb::kIdIgnore},
               {mb::kRetryCancel | mb::kIconWarning, mb::kIdCancel},
               {mb::kOkCancel, mb::kIdCancel}};
  for (const auto& c : cases) {
    AnswerNextBox([](QMessageBox* box) { box->hide(); });
    EXPECT_EQ(service.Show("q", c.style, "t"), c.result) << c.style;
  }
}

}  // namespace
}  // namespace glyphmint::test
