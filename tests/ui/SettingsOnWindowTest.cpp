#include <QFile>
#include <QPushButton>
#include <QScreen>

#include "UiFixture.h"
#include "settings/IniFile.h"

namespace glyphmint::test {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class SettingsOnWindowTest : public MainWindowFixture {
 protected:
  void WriteSettings() override {
    // Hand-edited the way users do: capital names, blanks around "=", another program's
    // section with a comment.
    WriteFile(IniFilePath,
              "[other]\r\n; not ours\r\nTop=1\r\n"
              "[TESTER]\r\nwindow = Normal\r\nTOP = 450\r\nLeft=600\r\nLENGTH = 20\r\n"
              "Upper=On\r\nLower=on\r\nNumber=On\r\nMark = !~\r\n");
  }

  std::unique_ptr<frmMain> LoadAnotherWindow() {
    auto w = std::make_unique<frmMain>(Services());
    w->Form_Load();
    return w;
  }
};

TEST_F(SettingsOnWindowTest, HandEditedSectionIsAppliedAtLoad) {
  EXPECT_EQ(window->pos(), QPoint(40, 30)) << "Left 600 and Top 450 twips";
  EXPECT_EQ(window->txtLength->text(), "12") << "20 is kept within the range";
  EXPECT_EQ(window->chkU->Value(), kChecked);
  EXPECT_EQ(window->chkL->Value(), kCleared) << "only \"On\" checks a box";
  EXPECT_EQ(window->chkN->Value(), kChecked);
  EXPECT_EQ(window->chkMD[0]->Value(), kChecked);
  EXPECT_EQ(window->chkMD[31]->Value(), kChecked);
  EXPECT_EQ(window->chkM->Value(), kMixed);
  EXPECT_EQ(window->txtResult->Text().size(), 12);
}

TEST_F(SettingsOnWindowTest, TheWorkAreaIsThePrimaryScreensInTwips) {
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "needs the offscreen platform's screen";
  // The offscreen screen: 800 x 800 pixels at 96 dots per inch, 15 twips to the pixel.
  TwipsArea area;
  ASSERT_TRUE(window->WorkAreaTwips(area));
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.width, 12000);
  EXPECT_EQ(area.height, 12000);
}

// Places and the work area are reckoned in twips of one screen, the primary one, also for a
// window on another screen of a different resolution. CTest runs this on two such screens.
TEST_F(SettingsOnWindowTest, PlacesAreTwipsOfThePrimaryScreenWhereverTheWindowIs) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2 || screens[0]->logicalDotsPerInchX() == screens[1]->logicalDotsPerInchX()) {
    GTEST_SKIP() << "needs a second screen of another resolution";
  }
  window->move(screens[1]->geometry().topLeft() + QPoint(100, 50));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->screen() == screens[1]; }));
  const double across = 1440.0 / screens[0]->logicalDotsPerInchX();
  const double down = 1440.0 / screens[0]->logicalDotsPerInchY();
  EXPECT_FLOAT_EQ(window->Left(), static_cast<float>(window->pos().x() * across));
  EXPECT_FLOAT_EQ(window->Top(), static_cast<float>(window->pos().y() * down));
  TwipsArea area;
  ASSERT_TRUE(window->WorkAreaTwips(area));
  EXPECT_FLOAT_EQ(area.width, static_cast<float>(screens[0]->availableGeometry().width() * across));
  EXPECT_FLOAT_EQ(area.height, static_cast<float>(screens[0]->availableGeometry().height() * down));
  // The second screen in the same twips, its place included.
  const std::vector<ScreenArea> areas = window->ScreenAreas();
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_FLOAT_EQ(areas[1].whole.left, static_cast<float>(screens[1]->geometry().left() * across));
  EXPECT_FLOAT_EQ(areas[1].work.width, static_cast<float>(screens[1]->availableGeometry().width() * across));
}

TEST_F(SettingsOnWindowTest, ChoicesComeBackAtTheNextStartAndOtherSectionsSurvive) {
  window->move(120, 90);
  window->txtLength->setText("07");
  QTest::mouseClick(window->chkU, Qt::LeftButton);  // cleared
  QTest::mouseClick(window->chkM, Qt::LeftButton);  // all 32 marks
  window->PasswordUnsaved = false;
  ASSERT_TRUE(window->close());

  EXPECT_EQ(ReadIniString(IniFilePath, "other", "Top"), "1");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Window"), "Normal");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Top"), "1350");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Left"), "1800");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Length"), "07");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Upper"), "Off");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Mark"), "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

  auto next = LoadAnotherWindow();
  EXPECT_EQ(next->pos(), QPoint(120, 90));
  EXPECT_EQ(next->txtLength->text(), "7") << "the spin control shows the saved 07 as 7";
  EXPECT_EQ(next->txtResult->Text().size(), 7) << "the first password uses the saved 07";
  EXPECT_EQ(next->chkU->Value(), kCleared);
  EXPECT_EQ(next->chkM->Value(), kChecked);
  next->PasswordUnsaved = false;
  next->close();
}

TEST_F(SettingsOnWindowTest, CreateWithNothingEnabledJumpsBackToTheSavedSettings) {
  window->PasswordUnsaved = false;
  ASSERT_TRUE(window->close());
  WriteFile(IniFilePath, "[tester]\r\nWindow=Normal\r\nTop=300\r\nLeft=450\r\nLength=6\r\nNumber=On\r\n");
  window = LoadAnotherWindow();
  window->show();
  window->move(200, 200);
  window->txtLength->setText("11");
  QTest::mouseClick(window->chkN, Qt::LeftButton);
  ASSERT_FALSE(AnyClassChecked(window->Switches()));
  box.calls.clear();
  window->cmdCreate->click();
  ASSERT_EQ(box.calls.size(), 1u);
  EXPECT_EQ(box.calls[0].text, "使用する文字が指定されていません。以前の設定で生成します。");
  EXPECT_EQ(window->pos(), QPoint(30, 20));
  EXPECT_EQ(window->txtLength->text(), "6");
  const QString p = window->txtResult->Text();
  EXPECT_EQ(p.size(), 6);
  for (QChar c : p) EXPECT_TRUE(c.isDigit()) << p.toStdString();
}

TEST_F(SettingsOnWindowTest, MaximizedStateIsRestoredWithoutTouchingTheSavedPlace) {
  window->PasswordUnsaved = false;
  ASSERT_TRUE(window->close());
  WriteFile(IniFilePath, "[tester]\r\nWindow=Maximized\r\nTop=300\r\nLeft=450\r\n");
  window = LoadAnotherWindow();
  EXPECT_EQ(window->State(), WindowState::Maximized);
  window->PasswordUnsaved = false;
  ASSERT_TRUE(window->close());
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Window"), "Maximized");
  EXPECT_EQ(ReadIniString(IniFilePath, "tester", "Top"), "300");
}

}  // namespace
}  // namespace glyphmint::test
