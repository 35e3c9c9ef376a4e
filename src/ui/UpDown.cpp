#include "ui/UpDown.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include "core/LengthRule.h"

namespace glyphmint {
namespace {

// The name a screen reader says for box: its own accessible name, else the words of the label
// whose buddy it is, without the access-key mark (where Qt's accessibility looks too).
QString SpokenNameOf(const QWidget& box) {
  if (!box.accessibleName().isEmpty() || box.parentWidget() == nullptr) return box.accessibleName();
  for (const QLabel* label : box.parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->buddy() == &box) return QString(label->text()).remove(u'&');
  }
  return {};
}

}  // namespace

bool CUpDown32::Create(const UpDownParams& p) {
  Destroy();
  if (p.hwndParent == nullptr) return false;
  QLineEdit* hwndBuddy = p.hwndBuddy;
  auto* control =
      new UpDownControl(p.hwndParent, hwndBuddy, p.nMin, p.nMax, p.nPos, p.iVH != 0, p.bHex, p.bThousands, p.bWrap);
  control->setGeometry(p.Left, p.Top, p.Width, p.Height);
  if (hwndBuddy != nullptr) {
    // Align to the buddy: as tall as it, at its edge, the buddy giving up the width.
    const QRect box = hwndBuddy->geometry();
    const int width = qMin(p.Width, box.width() - 1);
    if (p.iLR == 0) {
      control->setGeometry(box.right() + 1 - width, box.top(), width, box.height());
      hwndBuddy->setGeometry(box.left(), box.top(), box.width() - width, box.height());
    } else {
      control->setGeometry(box.left(), box.top(), width, box.height());
      hwndBuddy->setGeometry(box.left() + width, box.top(), box.width() - width, box.height());
    }
  }
  control->show();
  control_ = control;
  return true;
}

void CUpDown32::Destroy() {
  if (control_) {
    // Deleted at once: nothing of the control may outlive this call.
    delete control_.data();
  }
  control_ = nullptr;
}

UpDownControl::UpDownControl(QWidget* parent, QLineEdit* buddy, int min, int max, int pos, bool horizontal,
                             bool hex, bool thousands, bool wrap)
    : QWidget(parent),
      buddy_(buddy),
      min_(min),
      max_(max),
      pos_(qBound(min, pos, max)),
      hex_(hex),
      thousands_(thousands),
      wrap_(wrap),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  setFocusPolicy(Qt::NoFocus);
  auto* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Up over down; left before right for the horizontal form.
  QToolButton* first = horizontal ? down_ : up_;
  QToolButton* second = horizontal ? up_ : down_;
  up_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  down_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  // What a screen reader says for the arrows, whichever way they point, and for the pane that
  // holds them: the name of the box they step.
  if (buddy_ != nullptr) setAccessibleName(SpokenNameOf(*buddy_));
  up_->setAccessibleName(QStringLiteral("増やす"));
  down_->setAccessibleName(QStringLiteral("減らす"));
  for (QToolButton* b : {first, second}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);  // holding an arrow keeps stepping
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  if (buddy_ != nullptr) WritePosition();
}

void UpDownControl::Step(int delta) {
  if (buddy_ != nullptr) {
    // A text that is no number of the base (grouped thousands among them) leaves the
    // position where the last step put it.
    if (const std::optional<int> shown = ReadWholeNumber(buddy_->text().toStdString(), hex_ ? 16 : 10)) {
      pos_ = *shown;
    }
  }
  int next = pos_ + delta;
  if (next > max_) next = wrap_ ? min_ : max_;
  if (next < min_) next = wrap_ ? max_ : min_;
  pos_ = next;
  if (buddy_ != nullptr) WritePosition();
}

void UpDownControl::WritePosition() {
  QString text;
  if (hex_) {
    text = QString::number(pos_, 16).toUpper();
  } else if (thousands_) {
    text = QLocale().toString(pos_);
  } else {
    text = QString::number(pos_);
  }
  if (buddy_->text() != text) buddy_->setText(text);
}

}  // namespace glyphmint
