// The program's entry point: single-instance check, the settings file's path and section,
// then the windows.
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "app/Activation.h"
#include "app/CommandLine.h"
#include "app/ExitSteps.h"
#include "app/ProcessSafety.h"
#include "app/QtPlatform.h"
#include "app/QuitOnSignals.h"
#include "app/SecureRandomCheck.h"
#include "app/SessionManagerLoss.h"
#include "app/SingleInstance.h"
#include "app/SettingsLocation.h"
#include "core/AppInfo.h"
#include "core/Random.h"
#include "passwordfile/CommonDialog.h"
#include "files/Folders.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBox.h"
#include "ui/SessionSaves.h"
#include "ui/Startup.h"

int main(int argc, char** argv) {
  glyphmint::KeepStandardStreamsOpen();
  // Before any other thread or any file exists, so that no signal finds a thread of Qt's to
  // end the process by while the lock, the socket or the settings are being made.
  glyphmint::QuitOnSignals quitOnSignals;
  glyphmint::KeepMemoryPrivate();
  glyphmint::CommandLine commandLine = glyphmint::ReadCommandLine(argc, argv);
  if (commandLine.answer) return glyphmint::PrintAnswer(*commandLine.answer);

  if (!glyphmint::EnoughDescriptors() || !glyphmint::ThreadsAvailable()) return 1;
  glyphmint::ChooseQtPlatform();
  if (glyphmint::RefuseWithoutDisplay() != 0) return 1;
  glyphmint::SkipSilentSessionManager();
  glyphmint::KeepSessionBusFromLaunching();
  glyphmint::SurviveSessionManagerLoss();
  glyphmint::AnswerSessionSavesOneAtATime();
  // Read before the platform plugin takes them out of the environment.
  const glyphmint::ActivationIds launcherIds = glyphmint::ActivationIdsFromEnvironment();
  const QString display = glyphmint::DisplayName();

  int qtArgc = static_cast<int>(commandLine.qtArguments.size()) - 1;
  glyphmint::EndOnFatalMessages(true);
  QApplication app(qtArgc, commandLine.qtArguments.data());
  glyphmint::EndOnFatalMessages(false);
  QCoreApplication::setApplicationName(QString::fromLatin1(glyphmint::kAppTitle));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(glyphmint::kAppId));  // the Wayland app id
  QCoreApplication::setApplicationVersion(QString::fromLatin1(glyphmint::kVersion));
  glyphmint::ForgetQtSettings();

  // Until here a signal ends the start as it would have ended it a moment earlier, for
  // nothing has been made yet; from here on a polite end takes the same way out as any
  // other, which removes the lock and the socket.
  quitOnSignals.Watch();
  // A later start hands over to the running instance and ends before any window or the
  // settings file is touched.
  glyphmint::InstanceGuard guard(launcherIds, display);
  if (!guard.TryBecomePrimary()) return guard.HandedOver() ? 0 : 1;

  // Qt's own texts (standard buttons, the file dialog) in Japanese like the rest of the
  // program; without the translation they stay English.
  QTranslator qtTranslation;
  if (qtTranslation.load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTranslation);
  }

  glyphmint::QtMessageBox startupMessages;
  if (!glyphmint::SecureRandomAvailable(startupMessages, glyphmint::SystemRandom::Probe)) return 1;

  // Fixed before any window loads: the main window's load reads the settings.
  glyphmint::IniFilePath = glyphmint::IniFilePathFor(QCoreApplication::applicationFilePath());
  glyphmint::MakeFolders(QFileInfo(glyphmint::IniFilePath).absolutePath(), 0700);
  glyphmint::UserName = glyphmint::LoginNameOf(geteuid());

  const QPointer<glyphmint::frmMain> window = glyphmint::OpenMainWindow();
  guard.SetMainWindow(window);
  // Qt ends the process with exit() from inside the event loop when the connection to the X
  // server breaks: neither the window's unload nor the guard's destructor would run.
  const glyphmint::RunAtExit exitSteps({
      .unloadWindow = [window] { if (window) window->UnloadAtProcessExit(); },
      .removeInstanceFiles = [&guard] { guard.RemoveOwnFiles(); },
  });
  return QApplication::exec();
}
