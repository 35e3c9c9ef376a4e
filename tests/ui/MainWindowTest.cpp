#include <QGroupBox>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QClipboard>
#include <QToolButton>

#include "ui/TwipsRect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "UiFixture.h"
#include "core/Generator.h"
#include "ui/AboutBox.h"

namespace glyphmint::test {
namespace {

using MainWindowTest = MainWindowFixture;

const std::string kCloseQuestion = "作成したパスワードを保存していません。\r\n終了しますか?";

TEST_F(MainWindowTest, LoadShowsAFirstPasswordFromTheDefaultSelection) {
  EXPECT_EQ(window->txtLength->text(), "8");
  EXPECT_EQ(window->txtResult->Text().size(), 8);
  EXPECT_FALSE(window->PasswordUnsaved);
  EXPECT_EQ(window->chkU->Value(), kChecked);
  EXPECT_EQ(window->chkM->Value(), kMixed);
  EXPECT_EQ(window->chkM->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(window->chkMD[2]->isChecked());
  EXPECT_TRUE(box.calls.empty());
  ASSERT_NE(Spin(), nullptr);
}

TEST_F(MainWindowTest, CreateReplacesThePasswordAndMarksItUnsaved) {
  const QString before = window->txtResult->Text();
  window->txtLength->setText("12");
  window->cmdCreate->click();
  EXPECT_TRUE(window->PasswordUnsaved);
  EXPECT_EQ(window->txtResult->Text().size(), 12);
  EXPECT_NE(window->txtResult->Text(), before);
}

TEST_F(MainWindowTest, EnterPressesCreateUnlessAnotherButtonHasTheFocus) {
  FocusOn(window->chkU);
  QTest::keyClick(window->chkU, Qt::Key_Return);
  EXPECT_TRUE(window->PasswordUnsaved) << "Enter on a check box presses Create";

  window->PasswordUnsaved = false;
  FocusOn(window->cmdCopy);
  QTest::keyClick(window->cmdCopy, Qt::Key_Return);
  EXPECT_FALSE(window->PasswordUnsaved) << "Enter on Copy must not create";
  ASSERT_EQ(clipboard.texts.size(), 1u);
  EXPECT_EQ(clipboard.texts[0], window->txtResult->Text());

  FocusOn(window->txtLength);
  QTest::keyClick(window->txtLength, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(window->PasswordUnsaved) << "keypad Enter in the length box presses Create";
}

TEST_F(MainWindowTest, EnterInTheResultBoxCreatesAndCtrlEnterBreaksTheLine) {
  FocusOn(window->txtResult);
  window->txtResult->SetText("ab");
  window->txtResult->moveCursor(QTextCursor::End);
  QTest::keyClick(window->txtResult, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(window->txtResult->Text(), "ab\n");
  EXPECT_FALSE(window->PasswordUnsaved);
  QTest::keyClick(window->txtResult, Qt::Key_Return);
  EXPECT_TRUE(window->PasswordUnsaved);
  EXPECT_EQ(window->txtResult->Text().size(), 8);
}

// An access key acts at once, as a click does, with nothing left for later.
TEST_F(MainWindowTest, AccessKeysClickTheirControlsAtOnce) {
  ASSERT_EQ(window->chkU->Value(), kChecked);
  QTest::keyClick(window.get(), Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(window->chkU->Value(), kCleared);
  QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(window->chkL->Value(), kCleared);
  QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(window->chkN->Value(), kCleared);
  QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(window->chkM->Value(), kChecked);
  for (SwitchCheckBox* b : window->chkMD) EXPECT_EQ(b->Value(), kChecked);
  QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(window->PasswordUnsaved);
  QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(clipboard.texts.size(), 1u);
  EXPECT_FALSE(window->cmdCreate->isDown() || window->cmdCopy->isDown()) << "no button is left pressed";
}

// An access key acts as a click, and a click focuses its control: a following Space or
// Enter acts on that control, from wherever the focus was, also when pressed twice.
TEST_F(MainWindowTest, AccessKeysMoveTheFocusToTheirControl) {
  const struct {
    Qt::Key key;
    QWidget* control;
  } cases[] = {
      {Qt::Key_U, window->chkU},    {Qt::Key_L, window->chkL},    {Qt::Key_N, window->chkN},
      {Qt::Key_M, window->chkM},    {Qt::Key_R, window->cmdCreate}, {Qt::Key_C, window->cmdCopy},
      {Qt::Key_S, window->cmdSave},
  };
  for (QWidget* from : {static_cast<QWidget*>(window->txtLength), static_cast<QWidget*>(window->chkMD[5])}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.control->objectName().toStdString() + " from " + from->objectName().toStdString());
      FocusOn(from);
      QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), c.control);
      QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
      EXPECT_EQ(QApplication::focusWidget(), c.control) << "pressed a second time";
    }
  }
  EXPECT_EQ(saveFileDialog.requests.size(), 4u) << "each Alt+S asked for a file";
}

// Shift held with Alt changes nothing: the access key acts as with Alt alone.
TEST_F(MainWindowTest, AccessKeysActWithShiftHeld) {
  const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
  FocusOn(window->txtLength);
  const std::int16_t upper = window->chkU->Value();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, altShift);
  EXPECT_NE(window->chkU->Value(), upper);
  EXPECT_EQ(QApplication::focusWidget(), window->chkU);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, altShift);
  EXPECT_TRUE(window->PasswordUnsaved);
  EXPECT_EQ(QApplication::focusWidget(), window->cmdCreate);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, altShift);
  EXPECT_EQ(clipboard.texts.size(), 1u);
}

TEST_F(MainWindowTest, KeysAfterAnAccessKeyActOnItsControl) {
  FocusOn(window->chkL);
  const std::int16_t upper = window->chkU->Value();
  const std::int16_t lower = window->chkL->Value();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(window->chkU->Value(), upper) << "Space toggled 英大文字 back";
  EXPECT_EQ(window->chkL->Value(), lower) << "Space left 英小文字 alone";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(clipboard.texts.size(), 2u) << "Enter pressed Copy again";
  EXPECT_FALSE(window->PasswordUnsaved) << "Enter after Alt+C must not create";
}

// A check box takes a click anywhere on its place and size, not only on its square and
// caption: at its right end, far from a short caption, and at its corners.
TEST_F(MainWindowTest, ClickAnywhereOnACheckBoxTogglesIt) {
  std::vector<SwitchCheckBox*> boxes = {window->chkU, window->chkL, window->chkN, window->chkM};
  for (SwitchCheckBox* b : window->chkMD) boxes.push_back(b);
  for (SwitchCheckBox* b : boxes) {
    const QRect area = b->rect();
    for (const QPoint at : {QPoint(area.right(), area.center().y()), area.bottomRight(), area.topLeft(),
                            QPoint(area.center().x(), area.bottom())}) {
      SCOPED_TRACE(b->objectName().toStdString() + " at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
      const std::int16_t before = b->Value();
      QTest::mouseClick(b, Qt::LeftButton, {}, at);
      EXPECT_EQ(b->Value(), before == kChecked ? kCleared : kChecked);
    }
  }
}

// The length box takes no input-method composition, so a Japanese mode's keys arrive as
// typed digits; whatever an input method commits all the same is filtered as typed text,
// full-width digits counting as the digits they are. Only ASCII digits are stored.
TEST_F(MainWindowTest, LengthBoxTakesDigitsWhateverTheInputMethodSends) {
  auto imEnabled = [] {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &query);
    return query.value(Qt::ImEnabled).toBool();
  };
  FocusOn(window->txtResult);
  EXPECT_TRUE(imEnabled()) << "the result box composes as any text box";
  FocusOn(window->txtLength);
  EXPECT_FALSE(imEnabled()) << "the length box asks for no composition";

  const struct {
    const char* start;
    const char* preedit;
    const char* commit;
    const char* after;
  } cases[] = {
      {"", "あ", "", ""},          {"", "", "１０", "10"},      {"", "１", "１２", "12"},
      {"", "", "３", "5"},         {"", "", "1１", "11"},        {"7", "", "あ", "7"},
      {"", "", "１a２", "12"},     {"", "", "٣", ""},           {"", "", "10", "10"},
      {"8", "じゅう", "", "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + '" + c.preedit + "' / '" + c.commit + "'");
    window->txtLength->setText(c.start);
    window->txtLength->end(false);
    QInputMethodEvent compose(QString::fromUtf8(c.preedit), {});
    QCoreApplication::sendEvent(window->txtLength, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(c.commit));
    QCoreApplication::sendEvent(window->txtLength, &commit);
    EXPECT_EQ(window->txtLength->text(), QString::fromUtf8(c.after));
  }
}

TEST_F(MainWindowTest, EscRightAfterAltRAsksBeforeClosingOnTheNewPassword) {
  box.answers = {mb::kIdCancel};
  QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_EQ(box.calls.size(), 1u) << "Esc closed the window without asking";
  EXPECT_EQ(box.calls[0].text, kCloseQuestion);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->PasswordUnsaved);
}

TEST_F(MainWindowTest, UserClicksOnTheMasterNeverMakeItMixed) {
  ASSERT_EQ(window->chkM->Value(), kMixed);
  QTest::mouseClick(window->chkM, Qt::LeftButton);
  EXPECT_EQ(window->chkM->Value(), kChecked);
  for (SwitchCheckBox* b : window->chkMD) ASSERT_EQ(b->Value(), kChecked);
  QTest::mouseClick(window->chkM, Qt::LeftButton);
  EXPECT_EQ(window->chkM->Value(), kCleared);
  for (SwitchCheckBox* b : window->chkMD) ASSERT_EQ(b->Value(), kCleared);
  QTest::mouseClick(window->chkM, Qt::LeftButton);
  EXPECT_EQ(window->chkM->Value(), kChecked);
  // One mark cleared by the user makes the master mixed again.
  QTest::mouseClick(window->chkMD[9], Qt::LeftButton);
  EXPECT_EQ(window->chkM->Value(), kMixed);
  EXPECT_EQ(window->chkM->checkState(), Qt::PartiallyChecked);
}

TEST_F(MainWindowTest, CloseWithoutAPasswordMadeAsksNothing) {
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(box.calls.empty());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, CloseQuestionComesForEveryWayOfClosingAndCancelKeepsEverything) {
  struct Way {
    const char* name;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"close()", [&] { window->close(); }},
      {"Exit", [&] { window->cmdExit->click(); }},
      {"Esc", [&] { QTest::keyClick(window->chkL, Qt::Key_Escape); }},
      {"Alt+X", [&] { QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier); }},
  };
  window->cmdCreate->click();
  const QString password = window->txtResult->Text();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    box.calls.clear();
    box.answers = {mb::kIdCancel};
    way.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.calls.empty(); }));
    ASSERT_EQ(box.calls.size(), 1u);
    EXPECT_EQ(box.calls[0].text, kCloseQuestion);
    EXPECT_EQ(box.calls[0].style, mb::kOkCancel | mb::kIconNone);
    EXPECT_EQ(box.calls[0].title, "Glyphmint");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->PasswordUnsaved);
    EXPECT_EQ(window->txtResult->Text(), password);
    ASSERT_NE(Spin(), nullptr) << "a refused close unloads nothing";
  }
  // The character table is still there: Create still draws.
  window->cmdCreate->click();
  EXPECT_NE(window->txtResult->Text(), password);
  box.answers = {mb::kIdOk};
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Spin(), nullptr) << "the unload destroys the spin control";
  // The character table is released: Create has nothing to draw from.
  const QString last = window->txtResult->Text();
  window->cmdCreate->click();
  EXPECT_EQ(window->txtResult->Text(), last);
}

TEST_F(MainWindowTest, SaveAppendsThePasswordAndEndsTheCloseQuestion) {
  const cCommonDlg& dialog = window->SaveDialog();
  EXPECT_EQ(dialog.Form(), window.get());
  EXPECT_EQ(dialog.DialogTitle(), "名前を付けて保存");
  EXPECT_EQ(dialog.Filter(), "テキストファイル(*.txt)|*.txt|すべてのファイル(*.*)|*.*");
  EXPECT_EQ(dialog.FilterIndex(), 1);
  EXPECT_EQ(dialog.Flags(), 0x280804);
  EXPECT_EQ(dialog.InitDir(), QDir::currentPath());
  EXPECT_FALSE(dialog.CancelError());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("passwords.txt");
  window->cmdCreate->click();
  const QString password = window->txtResult->Text();
  saveFileDialog.answers = {path};
  window->cmdSave->click();
  EXPECT_FALSE(window->PasswordUnsaved);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> fields = file.readAll().split('\t');
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0], password.toLatin1());
  EXPECT_TRUE(fields[2].endsWith("\r\n"));
  EXPECT_EQ(exit.calls, 0);
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(box.calls.empty()) << "a saved password needs no question";
}

TEST_F(MainWindowTest, ResultBoxSelectsItsWholeTextOnFocus) {
  window->txtResult->SetText("Abc123");
  FocusOn(window->cmdCreate);
  QTest::keyClick(window->cmdCreate, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), window->txtResult);
  EXPECT_EQ(window->txtResult->textCursor().selectedText(), "Abc123");
}

TEST_F(MainWindowTest, ResultBoxKeepsThePartSelectedThroughItsMenu) {
  // A context menu takes the focus for as long as it is open; its return is no new arrival at
  // the box, which keeps the part the user selected, for Copy or for the menu again.
  window->txtResult->SetText("Abc123");
  FocusOn(window->txtResult);
  QTextCursor part = window->txtResult->textCursor();
  part.setPosition(1);
  part.setPosition(4, QTextCursor::KeepAnchor);
  window->txtResult->setTextCursor(part);
  QMenu menu(window->txtResult);
  menu.addAction(QStringLiteral("item"));
  menu.popup(window->txtResult->mapToGlobal(QPoint(2, 2)));
  QApplication::processEvents();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(window->txtResult->textCursor().selectedText(), "bc1") << "while the menu is open";
  menu.close();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), window->txtResult);
  EXPECT_EQ(window->txtResult->textCursor().selectedText(), "bc1") << "after the menu";
}

TEST_F(MainWindowTest, CopyTakesWhatTheUserTypedIntoTheResultBox) {
  FocusOn(window->txtResult);
  QTest::keyClicks(window->txtResult, "typed");
  window->cmdCopy->click();
  ASSERT_EQ(clipboard.texts.size(), 1u);
  EXPECT_EQ(clipboard.texts[0], "typed");
}

// Delete as a keyboard gives it: with the character U+007F, which Qt's test keys leave out.
void PressDelete(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Delete, QString(QChar(0x7f)), modifiers);
}

TEST_F(MainWindowTest, LengthBoxKeepsItsValueWithinFiveToTwelve) {
  struct Case {
    const char* start;
    std::function<void(QLineEdit*)> edit;
    const char* after;
  };
  const Case cases[] = {
      {"", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_3); }, "5"},
      {"12", [](QLineEdit* e) { e->home(false); QTest::keyClick(e, Qt::Key_9); }, "12"},
      {"10", [](QLineEdit* e) { e->end(false); QTest::keyClick(e, Qt::Key_Backspace); }, "5"},
      {"8", [](QLineEdit* e) { e->home(false); QTest::keyClick(e, Qt::Key_0); }, "08"},
      {"7", [](QLineEdit* e) { QTest::keyClicks(e, "a -x."); }, "7"},
      {"7", [](QLineEdit* e) { e->selectAll(); QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }, "7"},
      {"7", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Up); QTest::keyClick(e, Qt::Key_Down); }, "7"},
      {"7", [](QLineEdit* e) { e->selectAll(); e->insert("abc"); }, "7"},
      {"7", [](QLineEdit* e) { e->selectAll(); e->insert("999999999999"); }, "12"},
      {"7", [](QLineEdit* e) { e->selectAll(); e->insert("-3"); }, "7"},
      // Editing keys edit as in any text box; only typed characters are filtered.
      {"12", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Home); PressDelete(e); }, "5"},
      {"11", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Left); PressDelete(e); }, "5"},
      {"10", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Left); PressDelete(e); }, "5"},
      {"9", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Home); PressDelete(e); }, ""},
      {"12", [](QLineEdit* e) { PressDelete(e); }, "12"},
      {"12", [](QLineEdit* e) {
         QTest::keyClick(e, Qt::Key_Home);
         QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
         PressDelete(e, Qt::ShiftModifier);  // cut
       }, "5"},
      {"11", [](QLineEdit* e) {
         QTest::keyClick(e, Qt::Key_Home);
         QTest::keyClick(e, Qt::Key_Right);
         QTest::keyClick(e, Qt::Key_Backspace);
       }, "5"},
      {"10", [](QLineEdit* e) {
         QTest::keyClick(e, Qt::Key_Home);
         QTest::keyClick(e, Qt::Key_End);
         QTest::keyClick(e, Qt::Key_Backspace);
       }, "5"},
  };
  QApplication::clipboard()->setText("11");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " -> " + c.after);
    window->txtLength->setText(c.start);
    FocusOn(window->txtLength);
    window->txtLength->end(false);
    c.edit(window->txtLength);
    EXPECT_EQ(window->txtLength->text(), c.after);
  }
}

// A drop is taken only when the box keeps it: refused text is not taken, so the drag that
// moves it (the password dragged out of the result box, say) leaves it at its source.
TEST_F(MainWindowTest, LengthBoxTakesOnlyADropItKeeps) {
  const struct {
    const char* start;
    const char* dropped;
    bool taken;
    const char* after;
  } cases[] = {
      {"", "10", true, "10"},      {"", "99", true, "12"}, {"7", "&Imkl3TV", false, "7"},
      {"7", "１０", false, "7"}, {"7", "1 0", false, "7"}, {"7", "", false, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped);
    window->txtLength->setText(c.start);
    QMimeData data;
    data.setText(QString::fromUtf8(c.dropped));
    const QPointF at = window->txtLength->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window->txtLength, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window->txtLength, &move);
    EXPECT_EQ(move.isAccepted(), c.taken) << "the drag is told whether the box takes it";
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window->txtLength, &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken) << "a refused drop must not be taken, or a move deletes its source";
    EXPECT_EQ(window->txtLength->text(), QString::fromUtf8(c.after));
  }
}

TEST_F(MainWindowTest, SpinArrowsStepFromTheShownNumberWithinTheRange) {
  UpDownControl* spin = Spin();
  ASSERT_NE(spin, nullptr);
  // Box and control together fill the length box's place, the control at the right.
  const QRect place = QRect(Px(3075), Px(75), Px(705), Px(330));
  EXPECT_EQ(window->txtLength->geometry().united(spin->geometry()), place);
  EXPECT_EQ(spin->geometry().right(), place.right());
  EXPECT_EQ(spin->height(), window->txtLength->height());
  EXPECT_EQ(spin->focusPolicy(), Qt::NoFocus);

  struct Case {
    const char* start;
    QToolButton* arrow;
    const char* after;
  };
  const Case cases[] = {
      {"5", spin->DownButton(), "5"}, {"12", spin->UpButton(), "12"}, {"7", spin->UpButton(), "8"},
      {"08", spin->UpButton(), "9"},  {"6", spin->DownButton(), "5"},
  };
  for (const Case& c : cases) {
    window->txtLength->setText(c.start);
    QTest::mouseClick(c.arrow, Qt::LeftButton);
    EXPECT_EQ(window->txtLength->text(), c.after) << "from " << c.start;
  }
}

TEST_F(MainWindowTest, AboutBoxShowsModallyAndComesBackAfterItsCloseButton) {
  std::vector<std::string> seen;
  auto inspect_then = [&](std::function<void(frmAbout*)> act) {
    QTimer::singleShot(0, [&, act] {
      auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
      ASSERT_NE(about, nullptr);
      seen.push_back(about->windowTitle().toStdString() + "|" + about->lblVersion->text().toStdString() + "|" +
                     about->lblTitle->text().toStdString());
      // The client area's corner stands at its fixed place, whatever the frame.
      EXPECT_EQ(about->geometry().topLeft(), QPoint(Px(2340), Px(1935)));
      // The control that has the focus while the box is active (the offscreen platform
      // does not always activate a dialog shown a second time).
      EXPECT_EQ(about->focusWidget(), about->cmdOK) << "the focus starts on OK";
      act(about);
    });
    window->cmdAbout->click();  // returns when the box is hidden or unloaded
  };
  // The loaded box, a child of the main window.
  auto loaded = [&] { return window->findChild<frmAbout*>(); };
  frmAbout* first = window->LoadAboutBox();
  inspect_then([](frmAbout* a) { QTest::keyClick(a, Qt::Key_Return); });
  EXPECT_EQ(loaded(), first) << "Enter only hides the box";
  inspect_then([](frmAbout* a) { QTest::keyClick(a, Qt::Key_Escape); });
  EXPECT_EQ(loaded(), first) << "Esc only hides the box";
  inspect_then([](frmAbout* a) { a->close(); });
  EXPECT_EQ(loaded(), nullptr) << "the close button unloads the box";
  inspect_then([](frmAbout* a) { a->cmdOK->click(); });
  ASSERT_EQ(seen.size(), 4u);
  for (const std::string& s : seen) EXPECT_EQ(s, "Glyphmintのﾊﾞｰｼﾞｮﾝ情報|ﾊﾞｰｼﾞｮﾝ " GLYPHMINT_PROJECT_VERSION "|Glyphmint");
}

}  // namespace
}  // namespace glyphmint::test
