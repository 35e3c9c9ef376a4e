#pragma once

#include <QByteArray>

namespace glyphmint {

// What a later start sends the running instance over its socket, and the answer.
//
// The request is one line: "raise", then " DESKTOP_STARTUP_ID=<id>" and
// " XDG_ACTIVATION_TOKEN=<token>" for the ids the start has, then a line feed; without ids it
// is the plain "raise\n" of earlier versions. A value is written as the startup-notification
// protocol writes one: as it is when it holds no space, quotation mark, backslash or line feed,
// else in quotation marks with a backslash before each quotation mark and backslash. A reader takes a
// backslash as "the next byte as it is" and a quotation mark as the start or end of a quoted
// stretch, anywhere in a value, so a line feed inside quotation marks belongs to the value.
// Fields of other names are passed over, so that a later version may add some.

// What a launcher hands a program so that its window may take the focus on a desktop that
// prevents focus stealing: the startup-notification id on X11 (DESKTOP_STARTUP_ID) and the
// XDG activation token on Wayland (XDG_ACTIVATION_TOKEN). A later start passes them on to the
// running instance, whose window is the one that comes forward.
struct ActivationIds {
  QByteArray startupId;
  QByteArray activationToken;

  bool operator==(const ActivationIds&) const = default;
};

// No request is longer; the instance drops a client that sends more.
inline constexpr qsizetype kMaxRequestSize = 4096;
// The running instance's answer once it has taken a request.
inline constexpr char kRequestAnswer[] = "ok\n";

// Whether value may stand as an id: 1 or more bytes of UTF-8 without NUL, as the
// startup-notification protocol has its strings (its messages end at a NUL).
bool IsValidId(const QByteArray& value);

// value as the startup-notification protocol writes a value (see above).
QByteArray QuotedValue(const QByteArray& value);

// The ids in this process's environment that are valid ids. Read before the application
// object exists: the X11 platform plugin takes DESKTOP_STARTUP_ID out of the environment when
// it connects.
ActivationIds ActivationIdsFromEnvironment();

// The request for ids. An id that is not valid, or with which the request would pass
// kMaxRequestSize, is left out (the startup id is given room first).
QByteArray RequestLine(const ActivationIds& ids);

// The bytes a client has sent so far, read as a request.
struct RequestReading {
  enum Status { kIncomplete, kComplete, kBad } status = kIncomplete;
  ActivationIds ids;  // when complete
};
// Complete when the bytes are one whole request and nothing more; bad as soon as they cannot
// become one (another verb, a field without "=", an invalid value, more than one line, more
// than kMaxRequestSize bytes).
RequestReading ReadRequest(const QByteArray& bytes);

}  // namespace glyphmint
