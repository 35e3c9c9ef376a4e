#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace glyphmint {

class frmMain;

// The version box, modal to the main window at a fixed place on the screen. OK, Enter and
// Esc hide it; its close button unloads it, and the main window loads it again next time.
class frmAbout final : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(frmMain* owner);

  void Form_Load();
  bool Unloaded() const { return unloaded_; }

  QPushButton* cmdOK;
  QLabel* picIcon;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblCopyright;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void cmdOK_Click();

  frmMain* owner_;
  bool unloaded_ = false;
};

}  // namespace glyphmint
