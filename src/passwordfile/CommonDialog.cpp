#include "passwordfile/CommonDialog.h"

#include <QDir>

namespace glyphmint {

namespace {

constexpr QChar kNul(u'\0');

}  // namespace

QString DialogFilterOf(const QString& filter) {
  QString result = filter;
  result.replace(QChar(u'|'), kNul);
  if (result.isEmpty() || result.back() != kNul) result.append(kNul);
  return result;
}

QStringList NameFiltersOf(const QString& dialogFilter) {
  const QStringList entries = dialogFilter.split(kNul);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
    const QString& description = entries.at(i);
    const QString& pattern = entries.at(i + 1);
    if (description.isEmpty() || pattern.isEmpty()) break;
    QStringList patterns = pattern.split(QChar(u';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    filters.append(description + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QChar(u')'));
  }
  return filters;
}

cCommonDlg::cCommonDlg(SaveFileDialog& dialog)
    : dialog_(dialog),
      dialogFilter_(QStringLiteral("All Files (*.*)") + kNul + QStringLiteral("*.*") + kNul),
      initDir_(QDir::currentPath()) {}

void cCommonDlg::SetFilter(const QString& strNewFilter) {
  filter_ = strNewFilter;
  dialogFilter_ = DialogFilterOf(strNewFilter);
}

void cCommonDlg::ShowSave() {
  dialogResult_ = 0;
  try {
    SaveFileRequest request;
    request.owner = form_;
    request.caption = dialogTitle_;
    request.nameFilters = NameFiltersOf(dialogFilter_);
    // FilterIndex counts from 1; anything out of range selects the first pair.
    request.selectedFilter =
        filterIndex_ >= 1 && filterIndex_ <= request.nameFilters.size() ? filterIndex_ - 1 : 0;
    request.directory = initDir_;
    // The whole last name, however long: the system, not a buffer of ours, decides which
    // paths it takes, and a save reports those it refuses.
    request.fileName = fileName_;
    request.defaultSuffix = defaultExt_.section(kNul, 0, 0);
    // Qt's dialog has no read-only check box, so kHideReadOnly needs nothing.
    request.confirmOverwrite = (flags_ & ofn::kOverwritePrompt) != 0;
    request.pathMustExist = (flags_ & ofn::kPathMustExist) != 0;

    const std::optional<QString> chosen = dialog_.Ask(request);
    if (chosen) {
      dialogResult_ = 1;
      fileName_ = *chosen;
    } else if (cancelError_) {
      cancelButton_ = true;
      fileName_.clear();
    }
  } catch (...) {
    // A failure inside the dialog ends it quietly: the members keep what they hold.
  }
}

}  // namespace glyphmint
