#include "ui/TextBoxes.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <algorithm>

#include "core/LengthRule.h"

namespace glyphmint {

namespace {

// What a screen reader meets in the length box: a spin box from 5 to 12 in steps of one, whose
// value is the box's number, named by its label. Its value goes with every change of the text.
class AccessibleLengthBox final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleLengthBox(QWidget* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Box()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    return s;
  }

  QVariant currentValue() const override {
    bool ok = false;
    const int value = Box()->text().toInt(&ok);
    return ok ? QVariant(value) : QVariant();
  }
  void setCurrentValue(const QVariant& value) override { Box()->setText(QString::number(value.toInt())); }
  QVariant maximumValue() const override { return kMaxLength; }
  QVariant minimumValue() const override { return kMinLength; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }
};

}  // namespace

LengthBox::LengthBox(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_InputMethodEnabled, false);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    QAccessibleValueChangeEvent change(this, ok ? QVariant(value) : QVariant());
    QAccessible::updateAccessibility(&change);
  });
}

QAccessibleInterface* LengthBox::Accessible(QObject* box) {
  auto* w = qobject_cast<LengthBox*>(box);
  return w != nullptr ? new AccessibleLengthBox(w) : nullptr;
}

QVariant LengthBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return false;
  return QLineEdit::inputMethodQuery(query);
}

void LengthBox::inputMethodEvent(QInputMethodEvent* event) {
  // No composition is shown; of a committed text only its digits go in, as ASCII digits.
  QString digits;
  for (const QChar c : event->commitString()) {
    if (c >= u'0' && c <= u'9') digits.append(c);
    if (c >= u'\uFF10' && c <= u'\uFF19') digits.append(QChar(u'0' + (c.unicode() - 0xFF10)));
  }
  if (!digits.isEmpty()) insert(digits);
  event->accept();
}

namespace {

bool IsDroppableLength(const QMimeData* data) {
  if (data == nullptr || !data->hasText()) return false;
  const QString text = data->text();
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

void LengthBox::dragMoveEvent(QDragMoveEvent* event) {
  if (!IsDroppableLength(event->mimeData())) {
    event->ignore();
    return;
  }
  QLineEdit::dragMoveEvent(event);
}

void LengthBox::dropEvent(QDropEvent* event) {
  if (!IsDroppableLength(event->mimeData())) {
    event->ignore();
    return;
  }
  QLineEdit::dropEvent(event);
}

QMenu* LengthBox::EditingMenu() {
  // Qt's own menu writes the Ctrl+letter keys beside its items, which type nothing in this
  // box, and offers control characters to insert, which the box does not take. This one has
  // Qt's items in Qt's words, with the editing keys of Windows' text boxes beside those that
  // have one: they work here as in any of Qt's text boxes. Undo, Redo and Select All have no
  // key that works here.
  auto* menu = new QMenu(this);
  const bool selected = hasSelectedText();
  const bool editable = !isReadOnly();
  const QString clipboard = QGuiApplication::clipboard() != nullptr ? QGuiApplication::clipboard()->text() : QString();
  auto add = [&](const char* name, const char* words, const QKeySequence& key, bool enabled, auto edit) {
    QString text = QCoreApplication::translate("QLineEdit", words);
    if (!key.isEmpty()) text += u'\t' + key.toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(text, this, [this, edit] { (this->*edit)(); });
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
  };
  add("edit-undo", "&Undo", {}, editable && isUndoAvailable(), &QLineEdit::undo);
  add("edit-redo", "&Redo", {}, editable && isRedoAvailable(), &QLineEdit::redo);
  menu->addSeparator();
  add("edit-cut", "Cu&t", QKeySequence(Qt::SHIFT | Qt::Key_Delete), editable && selected, &QLineEdit::cut);
  add("edit-copy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_Insert), selected, &QLineEdit::copy);
  add("edit-paste", "&Paste", QKeySequence(Qt::SHIFT | Qt::Key_Insert), editable && !clipboard.isEmpty(),
      &QLineEdit::paste);
  add("edit-delete", "Delete", QKeySequence(Qt::Key_Delete), editable && selected, &QLineEdit::del);
  menu->addSeparator();
  add("select-all", "Select All", {}, !text().isEmpty() && selectedText() != text(), &QLineEdit::selectAll);
  return menu;
}

void LengthBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = EditingMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void LengthBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  // Only typed characters are filtered. Delete carries the character U+007F but is an editing
  // key like Home, End and the arrows (which carry none): those edit as usual.
  const QString text = event->text();
  if (key != Qt::Key_Delete && !text.isEmpty()) {
    const QChar c = text.front();
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digit && c != QChar(8)) {
      event->accept();  // discarded before it reaches the box
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

ResultBox::ResultBox(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setWordWrapMode(QTextOption::WrapAnywhere);
  connect(this, &QPlainTextEdit::textChanged, this, &ResultBox::EnforceLimit);
}

void ResultBox::SetText(const QString& text) {
  setPlainText(text.left(kMaxChars));
}

int ResultBox::Room() const {
  const QTextCursor cursor = textCursor();
  const int selected = cursor.selectionEnd() - cursor.selectionStart();
  return kMaxChars - (static_cast<int>(toPlainText().size()) - selected);
}

void ResultBox::InsertLimited(const QString& text) {
  const int room = Room();
  if (room <= 0 || text.isEmpty()) return;
  insertPlainText(text.left(room));
}

void ResultBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (event->modifiers() & Qt::ControlModifier) {
      InsertLimited(QStringLiteral("\n"));
      event->accept();
    } else {
      event->ignore();  // the window presses Create
    }
    return;
  }
  if (key == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.front().isPrint() && !(event->modifiers() & Qt::ControlModifier) && Room() <= 0) {
    event->accept();  // the box is full: the character is refused
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void ResultBox::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // The focus back from a menu opened over the box is no arrival: the selection stays as the
  // user left it.
  if (event->reason() != Qt::PopupFocusReason) emit gotFocus();
}

void ResultBox::focusOutEvent(QFocusEvent* event) {
  // Without the focus the box shows no selection, so that only the control with the focus looks
  // active; the focus's return selects the whole text again. The box's own context menu keeps
  // it: its Copy copies what is selected.
  if (event->reason() != Qt::PopupFocusReason) {
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
  }
  QPlainTextEdit::focusOutEvent(event);
}

void ResultBox::insertFromMimeData(const QMimeData* source) {
  // Paste and drop alike: plain text only, as much of it as there is room for.
  if (source != nullptr && source->hasText()) InsertLimited(source->text());
}

void ResultBox::EnforceLimit() {
  // Anything that slipped past the paths above (an input method, say) is refused whole.
  const QString now = toPlainText();
  if (now.size() <= kMaxChars) {
    accepted_ = now;
    return;
  }
  const QSignalBlocker block(this);
  setPlainText(accepted_);
  moveCursor(QTextCursor::End);
}

}  // namespace glyphmint
