#include "app/InstanceRequest.h"

namespace glyphmint {

namespace {

constexpr char kVerb[] = "raise";
constexpr char kStartupIdName[] = "DESKTOP_STARTUP_ID";
constexpr char kActivationTokenName[] = "XDG_ACTIVATION_TOKEN";

QByteArray Field(const char* name, const QByteArray& value) { return QByteArray(" ") + name + '=' + QuotedValue(value); }

// Reads bytes from at: a field's name up to its "=", then its value up to the first space or
// line feed outside quotation marks. Incomplete when the bytes end first.
struct FieldReading {
  RequestReading::Status status = RequestReading::kIncomplete;
  QByteArray name;
  QByteArray value;
  qsizetype end = 0;  // the space or line feed after the value
};

FieldReading ReadField(const QByteArray& bytes, qsizetype at) {
  const FieldReading bad{RequestReading::kBad, {}, {}, 0};
  FieldReading field;
  const qsizetype equals = bytes.indexOf('=', at);
  for (qsizetype i = at; i < (equals < 0 ? bytes.size() : equals); ++i) {
    const char c = bytes[i];
    if (c == ' ' || c == '\n' || c == '"' || c == '\\') return bad;
  }
  if (equals < 0) return field;
  if (equals == at) return bad;
  field.name = bytes.mid(at, equals - at);
  bool quoted = false;
  for (qsizetype i = equals + 1; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\\') {
      if (++i == bytes.size()) return field;
      field.value += bytes[i];
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\n')) {
      field.status = IsValidId(field.value) ? RequestReading::kComplete : RequestReading::kBad;
      field.end = i;
      return field;
    } else {
      field.value += c;
    }
  }
  return field;
}

}  // namespace

bool IsValidId(const QByteArray& value) { return !value.isEmpty() && !value.contains('\0') && value.isValidUtf8(); }

QByteArray QuotedValue(const QByteArray& value) {
  if (!value.contains(' ') && !value.contains('"') && !value.contains('\\') && !value.contains('\n')) return value;
  QByteArray quoted = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

ActivationIds ActivationIdsFromEnvironment() {
  ActivationIds ids{qgetenv(kStartupIdName), qgetenv(kActivationTokenName)};
  if (!IsValidId(ids.startupId)) ids.startupId.clear();
  if (!IsValidId(ids.activationToken)) ids.activationToken.clear();
  return ids;
}

QByteArray RequestLine(const ActivationIds& ids) {
  QByteArray line = kVerb;
  const std::pair<const char*, const QByteArray*> fields[] = {{kStartupIdName, &ids.startupId},
                                                              {kActivationTokenName, &ids.activationToken}};
  for (const auto& [name, value] : fields) {
    if (!IsValidId(*value)) continue;
    const QByteArray field = Field(name, *value);
    if (line.size() + field.size() + 1 <= kMaxRequestSize) line += field;
  }
  return line + '\n';
}

RequestReading ReadRequest(const QByteArray& bytes) {
  const RequestReading kBadRequest{RequestReading::kBad, {}};
  if (bytes.size() > kMaxRequestSize) return kBadRequest;
  const QByteArray verb = kVerb;
  if (!verb.startsWith(bytes.left(verb.size()))) return kBadRequest;
  if (bytes.size() <= verb.size()) return {};
  RequestReading request;
  qsizetype at = verb.size();
  for (;;) {
    if (bytes[at] == '\n') {
      if (at + 1 != bytes.size()) return kBadRequest;
      request.status = RequestReading::kComplete;
      return request;
    }
    if (bytes[at] != ' ') return kBadRequest;
    const FieldReading field = ReadField(bytes, at + 1);
    if (field.status != RequestReading::kComplete) return {field.status, {}};
    if (field.name == kStartupIdName) {
      request.ids.startupId = field.value;
    } else if (field.name == kActivationTokenName) {
      request.ids.activationToken = field.value;
    }
    at = field.end;
  }
}

}  // namespace glyphmint
