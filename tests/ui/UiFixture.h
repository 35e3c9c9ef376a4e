#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "core/Random.h"
#include "passwordfile/ScriptedSaveDialog.h"
#include "settings/Settings.h"
#include "support/FakeMessageBox.h"
#include "support/RecordingExit.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"
#include "ui/SwitchCheckBox.h"
#include "ui/TextBoxes.h"
#include "ui/UpDown.h"

namespace glyphmint::test {

class FakeClipboard final : public ClipboardService {
 public:
  void SetPasswordText(const QString& text) override { texts.push_back(text); }
  std::vector<QString> texts;
};

// A loaded and shown main window with fake message boxes and clipboard.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test has a settings file of its own.
    ASSERT_TRUE(settingsDir.isValid());
    IniFilePath = settingsDir.filePath("glyphmint.ini");
    UserName = "tester";
    WriteSettings();
    window = std::make_unique<frmMain>(Services());
    window->Form_Load();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
  }

  void TearDown() override {
    // Leave without the close question.
    window->PasswordUnsaved = false;
    window->close();
    window.reset();
  }

  // Lets a test put a settings section in place before the window loads.
  virtual void WriteSettings() {}

  // The window's services: fake message boxes, clipboard, dialog and exit, real randomness
  // and files.
  MainWindowServices Services() {
    return MainWindowServices{box, clipboard, random, saveFileDialog, passwordFile, exit};
  }

  // Sets the focus on a control and waits until it has it.
  void FocusOn(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
  }

  // The window's spin control, while it has one.
  UpDownControl* Spin() const { return window->findChild<UpDownControl*>(); }

  QTemporaryDir settingsDir;
  FakeMessageBox box;
  FakeClipboard clipboard;
  SystemRandom random;
  ScriptedSaveDialog saveFileDialog;
  PosixPasswordFile passwordFile;
  RecordingExit exit;
  std::unique_ptr<frmMain> window;
};

}  // namespace glyphmint::test
