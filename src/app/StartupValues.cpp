#include "app/StartupValues.h"

#include <pwd.h>

#include <QFileInfo>

namespace glyphmint {

QString IniFilePathFor(const QString& executablePath) {
  const QFileInfo exe(executablePath);
  return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QString LoginNameOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

}  // namespace glyphmint
