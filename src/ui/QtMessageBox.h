#pragma once

#include <QPointer>
#include <QWidget>

#include "core/MessageBox.h"

namespace glyphmint {

// Message boxes as QMessageBox, modal to the owner window: the style's buttons with the
// first one as the default, its icon, the title; the button pressed comes back as 1-5.
class QtMessageBox final : public MessageBoxService {
 public:
  explicit QtMessageBox(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  int Show(const std::string& text, int style, const std::string& title) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace glyphmint
