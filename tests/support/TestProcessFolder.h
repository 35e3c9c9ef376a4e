#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace glyphmint::test {

// A folder of the test process's own (mode 0700), removed at its end, for what Qt and
// fontconfig would otherwise leave in $TMPDIR or in the user's folders; the programs the tests
// start inherit the variables that lead there. Made before the application object:
// - fontconfig reads the configuration it would read otherwise, but writes its cache here.
//   Where the system's font cache is out of date (a font folder changed after fontconfig's
//   trigger ran), it writes a cache of its own to the first cache folder it may write, the
//   user's under XDG_CACHE_HOME: no record of the program's, yet it would land in the home
//   and cache folders that the tests look into, and anew in such a folder after its removal;
// - without a runtime folder (a package build, a container, a login without a session) Qt
//   makes $TMPDIR/runtime-USER and leaves it there: the process gets one in this folder;
// - without a session bus given, a program on an X server would have dbus-launch (where it is
//   installed) start a bus of its own, which outlives the test and leaves its socket in /tmp.
// A test process that a test process started (a death test's child, which ends without
// removing anything) keeps to the folder of the one that started it.
class TestProcessFolder {
 public:
  explicit TestProcessFolder(const char* argv0) {
    if (QFileInfo(qEnvironmentVariable(kVariable)).isDir()) {
      valid_ = true;
      return;
    }
    dir_.emplace(QDir::tempPath() + u'/' + QFileInfo(QFile::decodeName(argv0)).fileName() + QStringLiteral("-XXXXXX"));
    valid_ = dir_->isValid() && KeepFontCache() && GiveRuntimeFolder();
    if (valid_) qputenv(kVariable, QFile::encodeName(dir_->path()));
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
      qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }
  }
  bool isValid() const { return valid_; }

 private:
  static constexpr const char* kVariable = "GLYPHMINT_TEST_PROCESS_FOLDER";

  bool KeepFontCache() {
    const QString config = dir_->filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QString current = qEnvironmentVariable("FONTCONFIG_FILE", QStringLiteral("/etc/fonts/fonts.conf"));
    const QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>%1</cachedir>\n"
                                        "  <include ignore_missing=\"yes\">%2</include>\n</fontconfig>\n")
                             .arg(dir_->filePath(QStringLiteral("fontconfig")).toHtmlEscaped(), current.toHtmlEscaped());
    if (file.write(text.toUtf8()) < 0 || !file.flush()) return false;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    return true;
  }
  bool GiveRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return true;
    const QString runtime = dir_->filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    return true;
  }

  std::optional<QTemporaryDir> dir_;
  bool valid_ = false;
};

}  // namespace glyphmint::test
