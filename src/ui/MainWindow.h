#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "core/Generator.h"
#include "core/Switches.h"
#include "passwordfile/CommonDialog.h"
#include "passwordfile/PasswordSave.h"
#include "settings/Settings.h"
#include "settings/SettingsWindow.h"
#include "ui/UpDown.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSessionManager;

namespace glyphmint {

class ClipboardService;
class LengthBox;
class MessageBoxService;
class PasswordFileIo;
class RandomSource;
class ResultBox;
class SwitchCheckBox;
class clsChars;
class frmAbout;

// What the main window reaches of the platform.
struct MainWindowServices {
  MessageBoxService& messages;
  ClipboardService& clipboard;
  RandomSource& random;
  SaveFileDialog& saveFileDialog;
  PasswordFileIo& passwordFile;
  ProgramExit& exit;
};

// The main window: the character switches, the length and result boxes and the buttons.
// It is itself what the settings, the create request and the save see of it: each of those
// reaches the window through its interface, implemented here.
// The layout (the controls, their places, texts and fonts) is built in MainWindowLayout.cpp;
// the behaviour (load, unload, the close question, the handlers and keys) is in MainWindow.cpp.
class frmMain final : public QWidget, public SettingsWindow, public CreateHost, public SaveHost {
  Q_OBJECT

 public:
  explicit frmMain(MainWindowServices services);
  ~frmMain() override;

  // Runs once, before the window is first shown.
  void Form_Load();

  // The about box, a child of the window: loaded when About is first pressed (it is not
  // needed to show the window, so the start does not wait for it), and again after its close
  // button unloaded it.
  frmAbout* LoadAboutBox();

  // Unloads the window, unless it has unloaded, when the process ends by exit() from inside
  // the event loop, as Qt ends it once the X server has gone.
  void UnloadAtProcessExit();

  bool PasswordUnsaved = false;

  // Controls, named as the rest of the program refers to them.
  SwitchCheckBox* chkU;
  SwitchCheckBox* chkL;
  SwitchCheckBox* chkN;
  SwitchCheckBox* chkM;
  std::array<SwitchCheckBox*, kMarkCount> chkMD{};
  QLabel* lblLength;
  LengthBox* txtLength;
  QLabel* lblResult;
  ResultBox* txtResult;
  QPushButton* cmdCreate;
  QPushButton* cmdCopy;
  QPushButton* cmdSave;
  QPushButton* cmdExit;
  QPushButton* cmdAbout;
  QGroupBox* frameMarks;

  // SettingsWindow
  WindowState State() const override;
  void SetState(WindowState state) override;
  float Top() const override;
  float Left() const override;
  float Width() const override;
  float Height() const override;
  void SetTop(float twips) override;
  void SetLeft(float twips) override;
  bool PlaceKnown() const override;
  std::vector<ScreenArea> ScreenAreas() const override;
  float TitleBarHeight() const override;
  bool WorkAreaTwips(TwipsArea& area) const override;
  const SwitchSet& Switches() const override { return switches_; }

  // SettingsWindow and CreateHost
  std::string LengthText() const override;
  void SetLengthText(const std::string& text) override;

  // CreateHost
  void SetResultText(const std::string& text) override;
  void LoadSettings() override;

  // CreateHost and SaveHost
  void SetPasswordUnsaved(bool unsaved) override { PasswordUnsaved = unsaved; }
  MessageBoxService& Messages() override { return services_.messages; }

  // SaveHost
  cCommonDlg& SaveDialog() override { return saveDialog_; }
  QString ResultText() const override;
  QDateTime Now() const override;
  PasswordFileIo& PasswordFile() override { return services_.passwordFile; }
  ProgramExit& Exit() override { return services_.exit; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void ConnectEndHandlers();

  void cmdCreate_Click();
  void cmdCopy_Click();
  void cmdSave_Click();
  void cmdAbout_Click();
  void cmdExit_Click();
  void txtLength_Change();
  void txtResult_GotFocus();
  void Form_QueryUnload(int& Cancel);
  void Form_Unload();
  void SaveSettings();
  void CommitSessionData(QSessionManager& manager);

  MainWindowServices services_;
  SwitchSet switches_;
  std::unique_ptr<clsChars> chars_;
  cCommonDlg saveDialog_;
  CUpDown32 lengthSpin_;
  frmAbout* about_ = nullptr;
  std::string lastLengthText_;
  // The load placed the window before its frame's size was known, at placedAt_, from the
  // place in loaded_; the save writes only a section that the last load knew.
  LoadedSection loaded_;
  bool placeAwaitsFrame_ = false;
  QPoint placedAt_;
  bool unloaded_ = false;
  // The close question is on the screen.
  bool asking_ = false;
  // The answer to the last close question that a logout asked.
  std::optional<int> logoutAnswer_;
};

}  // namespace glyphmint
