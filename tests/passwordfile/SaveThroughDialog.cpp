// One save through the real save dialog, in a process of its own, so that the test decides the
// whole environment (HOME, the XDG folders) before Qt reads any of it:
//   save_through_dialog FOLDER NAME
// The dialog opens in FOLDER; NAME is typed into its name box and the dialog accepted, and the
// save appends its line to the file. Printed: what the dialog showed that a remembered past
// could have set (its history, its sidebar's places and its view), one line each.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "passwordfile/PasswordSave.h"
#include "support/FakeMessageBox.h"

namespace {

class OneSave final : public glyphmint::SaveHost {
 public:
  glyphmint::cCommonDlg& SaveDialog() override { return dialog_; }
  QString ResultText() const override { return QStringLiteral("Ab3$xyZ9"); }
  void SetPasswordUnsaved(bool value) override { unsaved = value; }
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  glyphmint::MessageBoxService& Messages() override { return messages; }
  glyphmint::PasswordFileIo& PasswordFile() override { return file_; }
  glyphmint::ProgramExit& Exit() override { return exit_; }

  explicit OneSave(const QString& folder) {
    dialog_.SetDialogTitle(glyphmint::kSaveDialogTitle);
    dialog_.SetFilter(glyphmint::kSaveDialogFilter);
    dialog_.SetFilterIndex(glyphmint::kSaveDialogFilterIndex);
    dialog_.SetFlags(glyphmint::kSaveDialogFlags);
    dialog_.SetInitDir(folder);
  }

  bool unsaved = true;
  glyphmint::test::FakeMessageBox messages;

 private:
  glyphmint::QtSaveFileDialog qtDialog_{messages};
  glyphmint::cCommonDlg dialog_{qtDialog_};
  glyphmint::PosixPasswordFile file_;
  glyphmint::ImmediateExit exit_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the program's start does.
  glyphmint::ForgetQtSettings();
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER NAME\n", argv[0]);
    return 2;
  }
  const QString name = QString::fromLocal8Bit(argv[2]);
  OneSave save(QString::fromLocal8Bit(argv[1]));
  bool shown = false;
  QTimer typist;
  typist.setInterval(10);
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    typist.stop();
    shown = true;
    for (const QString& entry : dialog->history()) std::printf("history %s\n", qPrintable(entry));
    for (const QUrl& place : dialog->sidebarUrls()) std::printf("place %s\n", qPrintable(place.toString()));
    std::printf("view %s\n", dialog->viewMode() == QFileDialog::Detail ? "detail" : "list");
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
  });
  typist.start();
  glyphmint::cmdSave_Click(save);
  if (!shown || save.unsaved || !save.messages.calls.empty()) {
    std::fprintf(stderr, "the save did not run through the dialog to its end\n");
    return 1;
  }
  return 0;
}
