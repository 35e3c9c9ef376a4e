#include "ui/AboutBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QPushButton>

#include "core/AppInfo.h"
#include "ui/FixedSizeWindow.h"
#include "ui/MainWindow.h"
#include "ui/TwipsRect.h"
#include "ui/WindowLook.h"
#include "ui/X11.h"

namespace glyphmint {
namespace {

// The picture box: it takes the focus, so it shows it, framed as the style frames a focus.
class Picture final : public QLabel {
 public:
  explicit Picture(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
};

}  // namespace

frmAbout::frmAbout(frmMain* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setModal(true);
  // The client area's top-left corner stands at a fixed place on the screen.
  setGeometry(TwipsRect(2340, 1935, 4155, 1215));
  setFixedSize(Px(4155), Px(1215));
  new FixedSizeWindow(*this);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setGeometry(TwipsRect(3120, 120, 945, 345));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

  cmdOK->setObjectName(QStringLiteral("cmdOK"));

  picIcon = new Picture(this);
  picIcon->setObjectName(QStringLiteral("picIcon"));
  picIcon->setGeometry(TwipsRect(240, 240, 540, 540));
  picIcon->setFocusPolicy(Qt::StrongFocus);
  picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  lblTitle = new QLabel(this);
  // In the palette's text colour like every other text (black in a light palette): a fixed
  // black title would be unreadable on a dark desktop theme.
  lblTitle->setGeometry(TwipsRect(1050, 240, 1845, 225));

  lblVersion = new QLabel(this);
  lblVersion->setGeometry(TwipsRect(1080, 480, 1725, 225));

  lblCopyright = new QLabel(this);
  lblCopyright->setGeometry(TwipsRect(1080, 720, 2895, 495));
  lblCopyright->setWordWrap(true);
  lblCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  setTabOrder(cmdOK, picIcon);
  ApplyWindowLook(this);
}

void frmAbout::Form_Load() {
  const QString title = QString::fromUtf8(kAppTitle);
  setWindowTitle(title + QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報"));
  lblVersion->setText(QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + QString::fromLatin1(kVersion));
  lblTitle->setText(title);
  // A screen reader names the picture as the box names the program.
  picIcon->setAccessibleName(title);
  lblCopyright->setText(QStringLiteral("パスワードはOSの暗号論的乱数から作られます。"));
  // The picture itself is drawn when the box shows, for the pixels of its screen.
  picIcon->resize(Px(540), Px(540));
  setWindowIcon(owner_->windowIcon());
}

void frmAbout::cmdOK_Click() { hide(); }

void frmAbout::showEvent(QShowEvent* event) {
  // The main window's icon at the picture box's size (from the scalable image: the drawn
  // 32 x 32 image does not match it), for the screen's pixels.
  picIcon->setPixmap(owner_->windowIcon().pixmap(picIcon->size(), devicePixelRatioF()));
  // The box stays out of the X11 task bar (Qt has no flag for it); other platforms: nothing.
  // Sent before the window is mapped: the hint goes with every showing.
  x11::AddWindowState(this, "_NET_WM_STATE_SKIP_TASKBAR");
  QDialog::showEvent(event);
  cmdOK->setFocus(Qt::ActiveWindowFocusReason);
}

void frmAbout::closeEvent(QCloseEvent* event) {
  // The close button (or Alt+F4) unloads the box rather than hiding it.
  unloaded_ = true;
  QDialog::closeEvent(event);
}

}  // namespace glyphmint
