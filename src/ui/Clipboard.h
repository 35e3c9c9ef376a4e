#pragma once

#include <QString>

namespace glyphmint {

// The clipboard, for putting a password there.
class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  virtual void SetPasswordText(const QString& text) = 0;
};

// The system clipboard. Besides the plain text the data carries the hint
// "x-kde-passwordManagerHint" = "secret", which clipboard-history managers honour by not
// keeping the password.
class QtClipboard final : public ClipboardService {
 public:
  void SetPasswordText(const QString& text) override;
};

}  // namespace glyphmint
