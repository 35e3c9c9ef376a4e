#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "core/AppInfo.h"
#include "core/Chars.h"
#include "core/MessageBox.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "core/Twips.h"
#include "settings/Settings.h"
#include "ui/AboutBox.h"
#include "ui/Clipboard.h"
#include "ui/SwitchCheckBox.h"
#include "ui/TextBoxes.h"
#include "ui/WindowLook.h"
#include "ui/WindowSystem.h"

namespace glyphmint {
// The window's place and size as the settings see them (its frame, and the work area they
// centre it in) are twips of one screen, the primary one, whose work area the desktop's is:
// one scale for the whole desktop, whichever screen the window is on.
static double DesktopTwipsPerPixel(Qt::Orientation direction) {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return TwipsPerPixelAt(0);
  return TwipsPerPixelAt(direction == Qt::Horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY());
}

frmMain::frmMain(MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(services),
      saveDialog_(services.saveFileDialog) {
  BuildControls();
  ConnectHandlers();
}

void frmMain::ConnectHandlers() {
  switches_.chkU = chkU;
  switches_.chkL = chkL;
  switches_.chkN = chkN;
  switches_.chkM = chkM;
  for (std::size_t i = 0; i < chkMD.size(); ++i) switches_.chkMD[i] = chkMD[i];
  WireClickRules(switches_);

  connect(cmdCreate, &QPushButton::clicked, this, &frmMain::cmdCreate_Click);
  connect(cmdCopy, &QPushButton::clicked, this, &frmMain::cmdCopy_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
  connect(cmdAbout, &QPushButton::clicked, this, &frmMain::cmdAbout_Click);
  connect(txtLength, &QLineEdit::textChanged, this, &frmMain::txtLength_Change);
  connect(txtResult, &ResultBox::gotFocus, this, &frmMain::txtResult_GotFocus);
  ConnectEndHandlers();
}

void frmMain::Form_Load() {
  LoadSettings();
  chars_ = std::make_unique<clsChars>(switches_, services_.random);
  if (!AnyClassChecked(switches_)) chars_->SetDefaultChars();
  lblLength->setText(QStringLiteral("文字数(%1～%2)").arg(kMinLength).arg(kMaxLength));
  if (LengthText().empty()) SetLengthText(kDefaultLengthText);
  cmdCreate_Click();
  PasswordUnsaved = false;
  saveDialog_.SetForm(this);
  saveDialog_.SetDialogTitle(QString::fromUtf8(kSaveDialogTitle));
  saveDialog_.SetFilter(QString::fromUtf8(kSaveDialogFilter));
  saveDialog_.SetFilterIndex(kSaveDialogFilterIndex);
  saveDialog_.SetFlags(kSaveDialogFlags);
  saveDialog_.SetInitDir(QDir::currentPath());
  saveDialog_.SetCancelError(false);
  const QRect box = txtLength->geometry();
  const int shown = ReadWholeNumber(LengthText()).value_or(kMinLength);
  lengthSpin_.Create({.hwndParent = this, .hwndBuddy = txtLength, .nMin = kMinLength, .nMax = kMaxLength,
                      .nPos = shown, .iLR = 0, .iVH = 0, .bHex = false, .bThousands = false, .bWrap = false,
                      .Left = box.left(), .Top = box.top(), .Width = Px(255), .Height = box.height()});
  if (lengthSpin_.hwnd() != nullptr) ApplyWindowLook(lengthSpin_.hwnd());
  chkU->setFocus();
}

frmAbout* frmMain::LoadAboutBox() {
  if (about_ == nullptr) {
    about_ = new frmAbout(this);
    about_->Form_Load();
  }
  return about_;
}

void frmMain::cmdCreate_Click() {
  if (chars_) glyphmint::cmdCreate_Click(*this, *chars_);
}

void frmMain::cmdCopy_Click() { services_.clipboard.SetPasswordText(txtResult->Text()); }

void frmMain::cmdSave_Click() { glyphmint::cmdSave_Click(*this); }

void frmMain::cmdAbout_Click() {
  frmAbout* about = LoadAboutBox();
  about->exec();
  if (about_ != nullptr && about_->Unloaded()) {
    delete about_;
    about_ = nullptr;
  }
}

void frmMain::cmdExit_Click() { close(); }

void frmMain::txtLength_Change() {
  const std::string text = LengthText();
  const std::string kept = LengthBoxText(text, lastLengthText_);
  lastLengthText_ = kept;
  // Setting the text runs this handler once more, which then finds nothing to change.
  if (kept != text) SetLengthText(kept);
}

void frmMain::txtResult_GotFocus() { txtResult->selectAll(); }

void frmMain::Form_QueryUnload(int& Cancel) {
  if (!PasswordUnsaved) return;
  asking_ = true;
  const int answer = services_.messages.Show(msg::kPasswordUnsaved,
                                             mb::kOkCancel | mb::kIconNone, kAppTitle);
  asking_ = false;
  if (answer == mb::kIdCancel) Cancel = 1;
}

void frmMain::Form_Unload() {
  unloaded_ = true;
  chars_.reset();
  lengthSpin_.Destroy();
  SaveSettings();
  delete about_;
  about_ = nullptr;
}

void frmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // On X11 the frame's size is known only once the window manager has framed the shown
  // window. A first place worked out before (a centred one, from the client area's size) is
  // worked out again now, unless the window has been moved since.
  if (placeAwaitsFrame_ && frameGeometry().size() != size()) {
    placeAwaitsFrame_ = false;
    if (pos() == placedAt_) PlaceWindow(*this, loaded_.place);
  }
}

void frmMain::keyPressEvent(QKeyEvent* event) {
  // Keys that no control took: Enter presses Create, Esc presses Exit.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        cmdCreate->click();
        return;
      }
      break;
    case Qt::Key_Escape:
      cmdExit->click();
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void frmMain::LoadSettings() {
  loaded_ = glyphmint::LoadSettings(*this);
  placeAwaitsFrame_ = frameGeometry().size() == size();
  placedAt_ = pos();
}

void frmMain::SaveSettings() { glyphmint::SaveSettings(*this, loaded_); }

WindowState frmMain::State() const {
  const Qt::WindowStates s = windowState();
  if (s & Qt::WindowMinimized) return WindowState::Minimized;
  if (s & Qt::WindowMaximized) return WindowState::Maximized;
  return WindowState::Normal;
}

void frmMain::SetState(WindowState state) {
  switch (state) {
    case WindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    // A Wayland compositor gives a maximized window the size it configures, which this window
    // of fixed size cannot take (weston ends the program for the mismatch): there the window
    // opens in the normal state.
    case WindowState::Maximized: setWindowState(!OnWayland() ? Qt::WindowMaximized : Qt::WindowNoState); break;
    case WindowState::Normal: setWindowState(Qt::WindowNoState); break;
  }
}

float frmMain::Top() const { return TwipsFromPixels(pos().y(), DesktopTwipsPerPixel(Qt::Vertical)); }
float frmMain::Left() const { return TwipsFromPixels(pos().x(), DesktopTwipsPerPixel(Qt::Horizontal)); }
float frmMain::Width() const { return TwipsFromPixels(frameGeometry().width(), DesktopTwipsPerPixel(Qt::Horizontal)); }
float frmMain::Height() const { return TwipsFromPixels(frameGeometry().height(), DesktopTwipsPerPixel(Qt::Vertical)); }
void frmMain::SetTop(float twips) { move(pos().x(), PixelsFromTwips(twips, DesktopTwipsPerPixel(Qt::Vertical))); }
void frmMain::SetLeft(float twips) { move(PixelsFromTwips(twips, DesktopTwipsPerPixel(Qt::Horizontal)), pos().y()); }

bool frmMain::PlaceKnown() const {
  // A Wayland compositor tells a client nothing of its window's place: pos() there is only
  // the offset of Qt's own title bar, or 0, 0.
  return !OnWayland();
}

// A rectangle of the desktop's pixels in the settings' twips.
static TwipsArea InTwips(const QRect& r) {
  const double across = DesktopTwipsPerPixel(Qt::Horizontal);
  const double down = DesktopTwipsPerPixel(Qt::Vertical);
  return {TwipsFromPixels(r.left(), across), TwipsFromPixels(r.top(), down), TwipsFromPixels(r.width(), across),
          TwipsFromPixels(r.height(), down)};
}

std::vector<ScreenArea> frmMain::ScreenAreas() const {
  std::vector<ScreenArea> areas;
  for (const QScreen* s : QGuiApplication::screens()) areas.push_back({InTwips(s->geometry()), InTwips(s->availableGeometry())});
  return areas;
}

float frmMain::TitleBarHeight() const {
  // Until a window manager has framed the window (and where none does) the style's height of
  // a title bar stands in for the frame's.
  const int framed = geometry().top() - pos().y();
  const int pixels = framed > 0 ? framed : style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return TwipsFromPixels(pixels, DesktopTwipsPerPixel(Qt::Vertical));
}

bool frmMain::WorkAreaTwips(TwipsArea& area) const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return false;
  area = InTwips(primary->availableGeometry());
  return true;
}

std::string frmMain::LengthText() const { return txtLength->text().toStdString(); }
void frmMain::SetLengthText(const std::string& text) { txtLength->setText(QString::fromStdString(text)); }
void frmMain::SetResultText(const std::string& text) { txtResult->SetText(QString::fromStdString(text)); }
QString frmMain::ResultText() const { return txtResult->Text(); }
QDateTime frmMain::Now() const { return QDateTime::currentDateTime(); }

}  // namespace glyphmint
