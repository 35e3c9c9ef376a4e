#include "app/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace glyphmint {

namespace {

// The variable's value, cleaned, when it is an absolute path; else empty.
QString AbsoluteFromEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  return value.startsWith(u'/') ? QDir::cleanPath(value) : QString();
}

QString UnderHome(const char* variable, const char* fallback) {
  const QString value = AbsoluteFromEnvironment(variable);
  return value.isEmpty() ? QDir::cleanPath(HomeFolder() + u'/' + QLatin1String(fallback)) : value;
}

}  // namespace

QString HomeFolder() {
  const QString home = AbsoluteFromEnvironment("HOME");
  if (!home.isEmpty()) return home;
  const passwd* entry = ::getpwuid(::geteuid());
  const QString fromDatabase = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
  return fromDatabase.startsWith(u'/') ? QDir::cleanPath(fromDatabase) : QStringLiteral("/");
}

QString ConfigHome() { return UnderHome("XDG_CONFIG_HOME", ".config"); }

QString CacheHome() { return UnderHome("XDG_CACHE_HOME", ".cache"); }

QString RuntimeFolder() { return AbsoluteFromEnvironment("XDG_RUNTIME_DIR"); }

}  // namespace glyphmint
