#pragma once

class QAbstractButton;

namespace glyphmint {

// Makes the button act on its access key as a click does: the focus moves to the button (a
// following Space or Enter acts on it), and the click runs at once. Qt otherwise shows the
// button pressed for 100 ms first, and a key typed in that time is handled before the click.
// Alt+Shift with the key acts as Alt with it.
void ClickAtOnceOnAccessKey(QAbstractButton* button);

}  // namespace glyphmint
