#pragma once

class QAbstractButton;

namespace glyphmint {

// Makes the button act on its access key at once, as a click does. Qt otherwise shows the
// button pressed for 100 ms first, and a key typed in that time is handled before the click.
void ClickAtOnceOnAccessKey(QAbstractButton* button);

}  // namespace glyphmint
