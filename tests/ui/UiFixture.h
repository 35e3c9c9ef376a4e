#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/Random.h"
#include "passwordfile/ScriptedSaveDialog.h"
#include "support/FakeMessageBox.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"

namespace glyphmint::test {

class FakeClipboard final : public ClipboardService {
 public:
  void SetPasswordText(const QString& text) override { texts.push_back(text); }
  std::vector<QString> texts;
};

class RecordingExit final : public ProgramExit {
 public:
  void EndNow() override { ++calls; }
  int calls = 0;
};

// A loaded and shown main window with fake message boxes and clipboard.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<frmMain>(
        MainWindowServices{box, clipboard, random, saveFileDialog, passwordFile, exit});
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

  // Sets the focus on a control and waits until it has it.
  void FocusOn(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
  }

  FakeMessageBox box;
  FakeClipboard clipboard;
  SystemRandom random;
  ScriptedSaveDialog saveFileDialog;
  PosixPasswordFile passwordFile;
  RecordingExit exit;
  std::unique_ptr<frmMain> window;
};

}  // namespace glyphmint::test
