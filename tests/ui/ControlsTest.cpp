#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include "UiFixture.h"
#include "ui/QtMessageBox.h"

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

QPushButton* Button(QMessageBox* box, QMessageBox::StandardButton which) {
  return qobject_cast<QPushButton*>(box->button(which));
}

TEST(QtMessageBox, ShowsTheStyleAndReportsTheButtonPressed) {
  struct Case {
    int style;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton press;
    int result;
  };
  const Case cases[] = {
      {mb::kOk, QMessageBox::NoIcon, {QMessageBox::Ok}, QMessageBox::Ok, mb::kIdOk},
      {mb::kOkCancel, QMessageBox::NoIcon, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel, mb::kIdCancel},
      {mb::kAbortRetryIgnore | mb::kIconWarning, QMessageBox::Warning,
       {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Ignore, mb::kIdIgnore},
      {mb::kAbortRetryIgnore | mb::kIconWarning, QMessageBox::Warning,
       {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort, mb::kIdAbort},
      {mb::kRetryCancel | mb::kIconWarning, QMessageBox::Warning, {QMessageBox::Retry, QMessageBox::Cancel},
       QMessageBox::Retry, mb::kIdRetry},
      {mb::kOk | mb::kIconError, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, mb::kIdOk},
  };
  QtMessageBox service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    AnswerNextBox([&c](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "ディスク エラー");
      EXPECT_EQ(box->text(), "一行目\n二行目");
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
      for (auto b : c.buttons) EXPECT_NE(box->button(b), nullptr);
      EXPECT_EQ(box->defaultButton(), Button(box, c.buttons.front())) << "the first button is the default";
      Button(box, c.press)->click();
    });
    EXPECT_EQ(service.Show("一行目\r\n二行目", c.style, "ディスク エラー"), c.result);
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
    Button(box, QMessageBox::Retry)->click();
  });
  EXPECT_EQ(service.Show("q", mb::kAbortRetryIgnore | mb::kIconWarning, "t"), mb::kIdRetry);
}

}  // namespace
}  // namespace glyphmint::test
