#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace glyphmint {

class MessageBoxService;

// Option bits of the save dialog, by their Windows names.
namespace ofn {
inline constexpr std::int32_t kOverwritePrompt = 0x2;
inline constexpr std::int32_t kHideReadOnly = 0x4;
inline constexpr std::int32_t kPathMustExist = 0x800;
inline constexpr std::int32_t kExplorer = 0x80000;
inline constexpr std::int32_t kLongNames = 0x200000;
}  // namespace ofn

// How the main window sets up its save dialog.
inline constexpr const char* kSaveDialogTitle = "名前を付けて保存";
inline constexpr const char* kSaveDialogFilter =
    "テキストファイル(*.txt)|*.txt|すべてのファイル(*.*)|*.*";
inline constexpr std::int16_t kSaveDialogFilterIndex = 1;
inline constexpr std::int32_t kSaveDialogFlags =
    ofn::kHideReadOnly | ofn::kPathMustExist | ofn::kExplorer | ofn::kLongNames;  // 0x280804

// What a save-file dialog is asked to show.
struct SaveFileRequest {
  QWidget* owner = nullptr;  // the dialog is modal to it
  QString caption;
  QStringList nameFilters;  // in QFileDialog's form, "description (patterns)"
  int selectedFilter = 0;   // index into nameFilters
  QString directory;
  QString fileName;  // pre-filled name; empty for none
  QString defaultSuffix;
  bool confirmOverwrite = false;  // ask before an existing file is named
  bool pathMustExist = false;     // refuse a name whose folder does not exist
};

// A modal save-file dialog: the confirmed path, or nothing when the user cancelled.
class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  virtual std::optional<QString> Ask(const SaveFileRequest& request) = 0;
};

// Qt's own (non-native) file dialog in save mode, so that the folder check and the missing
// overwrite question behave the same on every desktop. It reads and writes no record of
// earlier dialogs (Qt's QtProject.conf) once ForgetQtSettings has run, and its list's columns and its sidebar are as wide
// as what they show.
// Its refusals of a name (a missing folder, a name too long) are boxes of `refusals`.
class QtSaveFileDialog final : public SaveFileDialog {
 public:
  explicit QtSaveFileDialog(MessageBoxService& refusals) : refusals_(refusals) {}
  std::optional<QString> Ask(const SaveFileRequest& request) override;

 private:
  MessageBoxService& refusals_;
};

// Sends Qt's own settings (QSettings of every scope, where Qt's file dialog keeps the folders
// it visited) where nothing is ever read or written. Process-wide: called once, at start-up,
// before any dialog opens.
void ForgetQtSettings();

// The filter list in the form the dialog takes: every "|" becomes a NUL and the list ends
// in exactly one NUL of its own (none is added when the text already ends in a separator).
QString DialogFilterOf(const QString& filter);

// The NUL-separated pairs of description and pattern as QFileDialog name filters: each
// description whole, followed by its patterns in parentheses, which the dialog uses and does
// not show. The list ends at the first empty entry. "*.*" means every file, as it does on
// Windows, and ";" separates patterns.
QStringList NameFiltersOf(const QString& dialogFilter);

// The save-file dialog object the main window keeps for its whole life. It remembers the
// last confirmed name, so each dialog after the first opens with that name filled in.
class cCommonDlg {
 public:
  // The dialog is not owned and must outlive this object.
  explicit cCommonDlg(SaveFileDialog& dialog);

  QWidget* Form() const { return form_; }
  void SetForm(QWidget* NewForm) { form_ = NewForm; }
  const QString& DialogTitle() const { return dialogTitle_; }
  void SetDialogTitle(const QString& strNewDialogTitle) { dialogTitle_ = strNewDialogTitle; }
  const QString& Filter() const { return filter_; }
  void SetFilter(const QString& strNewFilter);
  std::int16_t FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(std::int16_t intNewFilterIndex) { filterIndex_ = intNewFilterIndex; }
  std::int32_t Flags() const { return flags_; }
  void SetFlags(std::int32_t lngNewFlags) { flags_ = lngNewFlags; }
  const QString& InitDir() const { return initDir_; }
  void SetInitDir(const QString& strNewInitDir) { initDir_ = strNewInitDir; }
  bool CancelError() const { return cancelError_; }
  void SetCancelError(bool bolNewCancelErr) { cancelError_ = bolNewCancelErr; }

  std::int32_t MaxFileSize() const { return maxFileSize_; }
  const QString& DefaultExt() const { return defaultExt_; }
  const QString& FileName() const { return fileName_; }
  bool CancelButton() const { return cancelButton_; }
  std::int32_t DialogResult() const { return dialogResult_; }

  // Shows the save dialog modal to Form. DialogResult becomes 1 and FileName the confirmed
  // path, or DialogResult is 0 after a cancel or a failure of the dialog; nothing is ever
  // raised to the caller.
  void ShowSave();

 private:
  SaveFileDialog& dialog_;
  QWidget* form_ = nullptr;
  QString dialogTitle_ = QStringLiteral("Open File");
  QString filter_;
  QString dialogFilter_;
  std::int16_t filterIndex_ = 0;
  std::int32_t flags_ = 0;
  QString initDir_;
  std::int32_t maxFileSize_ = 255;
  QString defaultExt_ = QString(QChar(u'\0'));
  QString fileName_;
  bool cancelError_ = false;
  bool cancelButton_ = false;
  std::int32_t dialogResult_ = 0;
};

}  // namespace glyphmint
