#pragma once

#include "core/Random.h"
#include "passwordfile/CommonDialog.h"
#include "passwordfile/PasswordFileIo.h"
#include "passwordfile/PasswordSave.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"
#include "ui/QtMessageBox.h"

namespace glyphmint {

// The real platform layers, one of each: what the program's main window runs on.
struct PlatformServices {
  SystemRandom random;
  QtMessageBox messages;
  QtClipboard clipboard;
  QtSaveFileDialog saveFileDialog{messages};
  PosixPasswordFile passwordFile;
  ImmediateExit exit;

  MainWindowServices ForMainWindow() {
    return MainWindowServices{messages, clipboard, random, saveFileDialog, passwordFile, exit};
  }
};

}  // namespace glyphmint
