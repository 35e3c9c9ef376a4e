#pragma once

namespace glyphmint {

// Makes the loss of the X session manager's connection harmless: libICE's own handler ends
// the process at once (status 1, the settings unwritten, the lock and socket left behind).
// With this one the program goes on without session management, and its window's own ways of
// ending still work. Call before the application object is made.
void SurviveSessionManagerLoss();

}  // namespace glyphmint
