#pragma once

#include <QByteArray>

namespace glyphmint {

// Makes the loss of the X session manager's connection harmless: libICE's own handler ends
// the process at once (status 1, the settings unwritten, the lock and socket left behind).
// With this one the program goes on without session management, and its window's own ways of
// ending still work. Call before the application object is made.
void SurviveSessionManagerLoss();

// How long a start gives the session manager to answer, in all.
inline constexpr int kSessionManagerProbeMs = 300;

// Whether the session manager at address (the value of SESSION_MANAGER: network ids separated by
// commas, "local/HOST:PATH", "unix/HOST:PATH" or "tcp/HOST:PORT", a PATH of "@NAME" in the
// abstract namespace) answers within budgetMs: as libICE does, the ids are tried in turn, and the
// first that takes a connection must send the protocol's first message, which a live manager
// sends at once. The probe's connection is closed again; the manager sees a client that left.
bool SessionManagerAnswers(const QByteArray& address, int budgetMs);

// Takes SESSION_MANAGER out of the environment when the manager it names does not answer within
// kSessionManagerProbeMs, and says so once on standard error: Qt's connection would wait for a
// frozen manager for ever, and try a gone one again for seconds, before any window shows. The
// program then runs without session management. Call before the application object is made.
void SkipSilentSessionManager();

}  // namespace glyphmint
