#include <QAccessible>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <set>

#include "UiFixture.h"
#include "ui/AboutBox.h"
#include "ui/TwipsRect.h"

namespace glyphmint::test {
namespace {

using LayoutTest = MainWindowFixture;

QRect Tw(int l, int t, int w, int h) { return QRect(Px(l), Px(t), Px(w), Px(h)); }

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// The tooltip that resting the mouse on w shows (empty for none).
QString TipOnHover(QWidget* w) {
  QToolTip::hideText();
  const QPoint centre = w->rect().center();
  QHelpEvent hover(QEvent::ToolTip, centre, w->mapToGlobal(centre));
  QApplication::sendEvent(w, &hover);
  const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return shown;
}

TEST_F(LayoutTest, WindowIsFixedSizeWithoutMaximizeButton) {
  EXPECT_EQ(window->windowTitle(), "Glyphmint");
  EXPECT_EQ(window->size(), QSize(Px(4575), Px(4050)));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const Qt::WindowFlags f = window->windowFlags();
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
}

TEST_F(LayoutTest, ControlsHaveTheirPlaceTextAndTooltip) {
  struct Row {
    QWidget* w;
    QRect geometry;
    QString text;
    QString tooltip;
  };
  const Row rows[] = {
      {window->chkU, Tw(240, 120, 1335, 180), "英大文字(&U)", ""},
      {window->chkL, Tw(240, 480, 1335, 180), "英小文字(&L)", ""},
      {window->chkN, Tw(240, 840, 1335, 180), "数字(&N)", ""},
      {window->chkM, Tw(240, 1200, 945, 180), "記号(&M)", ""},
      {window->lblLength, Tw(2385, 105, 615, 375), "文字数(5～12)", ""},
      {window->lblResult, Tw(1635, 585, 1515, 225), "作成したパスワード", ""},
      {window->txtResult, Tw(1635, 810, 2790, 390), "", ""},
      {window->cmdCreate, Tw(3600, 1320, 840, 375), "C&reate", "指定された条件で新しいパスワードを作成します。"},
      {window->cmdCopy, Tw(3600, 1860, 840, 375), "&Copy", "作成したパスワードをクリップボードにコピーします。"},
      {window->cmdSave, Tw(3600, 2400, 840, 375), "&Save",
       "作成したパスワードをテキストファイルに保存します。既存のファイルを指定した場合は末尾に追加します。"},
      {window->cmdExit, Tw(3600, 2940, 840, 375), "E&xit", ""},
      {window->cmdAbout, Tw(3600, 3480, 840, 375), "&About", ""},
      {window->frameMarks, Tw(120, 1185, 3375, 2670), "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w->objectName().toStdString());
    EXPECT_EQ(r.w->geometry(), r.geometry);
    EXPECT_EQ(TextOf(r.w), r.text);
    EXPECT_EQ(r.w->toolTip(), r.tooltip);
  }
}

TEST_F(LayoutTest, MarkBoxesFormTheGridWithTheirCaptionsAndTooltips) {
  struct Row {
    int index;
    QString text;
    QString tooltip;
    int left, top, width;
  };
  const Row rows[] = {
      {0, "！", "エクスクラメーション(21h)", 120, 360, 615},
      {1, "”", "ダブルクォーテーション(22h)", 120, 634, 495},
      {5, "＆", "アンパサンド(26h)", 120, 1730, 495},
      {6, "’", "シングルクォーテーション(27h)", 120, 2004, 495},
      {7, "（", "開き丸カッコ(28h)", 120, 2280, 495},
      {8, "）", "閉じ丸カッコ(29h)", 960, 360, 615},
      {20, "？", "クエスチョン((3Fh)", 1800, 1456, 495},
      {23, "￥", "円／バックスラッシュ(5Ch)", 1800, 2280, 495},
      {29, "｜", "縦線(7Ch)", 2640, 1730, 495},
      {31, "~", "チルダ(7Eh)", 2640, 2280, 495},
  };
  for (const Row& r : rows) {
    SwitchCheckBox* mark = window->chkMD[static_cast<std::size_t>(r.index)];
    SCOPED_TRACE(r.index);
    EXPECT_EQ(mark->parentWidget(), window->frameMarks);
    EXPECT_EQ(mark->geometry(), Tw(r.left, r.top, r.width, 180));
    EXPECT_EQ(mark->text(), r.text);
    EXPECT_EQ(TipOnHover(mark), r.tooltip);
    EXPECT_EQ(mark->Tag(), std::string(1, kMarkTags[static_cast<std::size_t>(r.index)]));
  }
  EXPECT_TRUE(window->chkMD[5]->shortcut().isEmpty()) << "the full-width ampersand marks no access key";
}

TEST_F(LayoutTest, MasterBoxLiesInFrontOfTheGroupBoxTopEdge) {
  EXPECT_EQ(window->chkM->parentWidget(), window.get());
  EXPECT_TRUE(window->frameMarks->title().isEmpty());
  const QRect master = window->chkM->geometry();
  const QRect frame = window->frameMarks->geometry();
  EXPECT_TRUE(master.intersects(QRect(frame.left(), frame.top(), frame.width(), 2)));
  const QObjectList& kids = window->children();
  EXPECT_GT(kids.indexOf(window->chkM), kids.indexOf(window->frameMarks)) << "stacked above the frame";
}

TEST_F(LayoutTest, TextFitsItsControl) {
  // Check boxes and labels must show their whole caption in their fixed size.
  std::vector<QWidget*> controls = {window->chkU, window->chkL, window->chkN, window->chkM, window->lblResult};
  for (SwitchCheckBox* b : window->chkMD) controls.push_back(b);
  for (QWidget* w : controls) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_LE(w->sizeHint().width(), w->width());
  }
  // The length label wraps into at most the two lines its height holds.
  const QFontMetrics fm(window->lblLength->font());
  const QRect needed = fm.boundingRect(QRect(0, 0, window->lblLength->width(), 1000), Qt::TextWordWrap,
                                       window->lblLength->text());
  EXPECT_LE(needed.height(), window->lblLength->height());
}

TEST_F(LayoutTest, CaptionsAndLengthAreProportionalAndTheResultFixedPitch) {
  // Half-width characters: one width in the fixed-pitch face, many in the proportional one.
  auto widths = [](const QFont& font) {
    const QFontMetricsF fm(font);
    std::set<qreal> seen;
    for (char c = 33; c < 127; ++c) seen.insert(fm.horizontalAdvance(QChar(c)));
    return seen.size();
  };
  EXPECT_EQ(widths(window->txtResult->font()), 1u);
  EXPECT_GT(widths(window->font()), 5u);
  EXPECT_GT(widths(window->txtLength->font()), 5u);
  for (const QFont& font : {window->font(), window->txtLength->font(), window->txtResult->font()}) {
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut());
  }
  EXPECT_EQ(window->chkU->font(), window->font()) << "the captions use the window's font";
  // Every character of a password must have a glyph in the result box's face.
  const QFontMetrics fm(window->txtResult->font());
  for (char c = 33; c < 127; ++c) EXPECT_TRUE(fm.inFont(QChar(c))) << c;
}

TEST_F(LayoutTest, EveryControlHasANameAScreenReaderCanSay) {
  // A screen reader says the name, then the description (a control's tooltip, where it adds
  // something to the name).
  struct Row {
    QWidget* w;
    QString name;
    QAccessible::Role role;
    QString description;
  };
  std::vector<Row> rows = {
      {window->chkU, "英大文字(U)", QAccessible::CheckBox, ""},
      {window->chkL, "英小文字(L)", QAccessible::CheckBox, ""},
      {window->chkN, "数字(N)", QAccessible::CheckBox, ""},
      {window->chkM, "記号(M)", QAccessible::CheckBox, ""},
      {window.get(), "Glyphmint", QAccessible::Window, ""},  // a frame, not a filler
      {window->txtLength, "文字数(5～12)", QAccessible::SpinBox, ""},
      {window->txtResult, "作成したパスワード", QAccessible::EditableText, ""},
      {window->cmdCreate, "Create", QAccessible::Button, "指定された条件で新しいパスワードを作成します。"},
      {window->cmdCopy, "Copy", QAccessible::Button, "作成したパスワードをクリップボードにコピーします。"},
      {window->cmdSave, "Save", QAccessible::Button,
       "作成したパスワードをテキストファイルに保存します。既存のファイルを指定した場合は末尾に追加します。"},
      {window->cmdExit, "Exit", QAccessible::Button, ""},
      {window->cmdAbout, "About", QAccessible::Button, ""},
      {window->chkMD[0], "エクスクラメーション(21h)", QAccessible::CheckBox, ""},
      {window->chkMD[20], "クエスチョン((3Fh)", QAccessible::CheckBox, ""},
      {window->chkMD[31], "チルダ(7Eh)", QAccessible::CheckBox, ""},
      {window->frameMarks, "記号", QAccessible::Grouping, ""},  // the group the mark boxes lie in
  };
  // The spin control's pane is named after the length box it steps, and its two arrows say
  // what they do.
  ASSERT_NE(Spin(), nullptr);
  rows.push_back({Spin(), "文字数(5～12)", QAccessible::Client, ""});
  rows.push_back({Spin()->UpButton(), "増やす", QAccessible::Button, ""});
  rows.push_back({Spin()->DownButton(), "減らす", QAccessible::Button, ""});
  // Every mark box says its tooltip's words, not its lone mark, and says them once: the same
  // words are no description of their own.
  for (SwitchCheckBox* b : window->chkMD) rows.push_back({b, TipOnHover(b), QAccessible::CheckBox, ""});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w->objectName().toStdString());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(r.w);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name), r.name);
    EXPECT_EQ(spoken->role(), r.role);
    EXPECT_EQ(spoken->text(QAccessible::Description), r.description);
  }
}

TEST_F(LayoutTest, LengthBoxIsASpinBoxFromFiveToTwelve) {
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(window->txtLength);
  ASSERT_NE(spoken, nullptr);
  QAccessibleValueInterface* value = spoken->valueInterface();
  ASSERT_NE(value, nullptr) << "no value to read";
  EXPECT_EQ(value->minimumValue(), QVariant(5));
  EXPECT_EQ(value->maximumValue(), QVariant(12));
  EXPECT_EQ(value->minimumStepSize(), QVariant(1));
  EXPECT_TRUE(spoken->state().editable);
  for (const char* text : {"7", "12", "08"}) {
    window->txtLength->setText(text);
    EXPECT_EQ(value->currentValue(), QVariant(QString(text).toInt()));
    EXPECT_EQ(spoken->text(QAccessible::Value), text);
  }
  // A screen reader's own change goes through the box as a typed value would.
  value->setCurrentValue(9);
  EXPECT_EQ(window->txtLength->text(), "9");
}

TEST_F(LayoutTest, AboutBoxPictureIsNamedAsTheBoxNamesTheProgram) {
  frmAbout* about = window->LoadAboutBox();
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(about->picIcon);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Name), about->lblTitle->text());
  EXPECT_EQ(spoken->text(QAccessible::Name), "Glyphmint");
}

TEST_F(LayoutTest, TabVisitsEveryControlInOrderAndWraps) {
  std::vector<QWidget*> expected = {window->chkU,      window->chkL,    window->chkN,    window->chkM,
                                    window->txtLength, window->txtResult, window->cmdCreate, window->cmdCopy,
                                    window->cmdSave,   window->cmdExit, window->cmdAbout};
  for (SwitchCheckBox* b : window->chkMD) expected.push_back(b);
  expected.push_back(window->chkU);

  ASSERT_EQ(QApplication::focusWidget(), window->chkU) << "the first control has the focus at the start";
  for (std::size_t i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), expected[i]) << "after " << i << " Tabs";
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->chkMD[31]);
}

}  // namespace
}  // namespace glyphmint::test
