// The yardsticks for the start-up benchmark, plain Qt windows with nothing behind them:
//
//   startup_minimal_window             36 check boxes and 5 buttons with ASCII captions;
//   startup_minimal_window --japanese  the main window's captions in its fonts: the check
//                                      boxes' and labels' Japanese captions in IPA P Gothic
//                                      (or Noto Sans CJK JP) as hinted there, the marks ＾ ｀ ｜
//                                      and ~ in DejaVu Sans (the bar smaller and unsmoothed),
//                                      a password in IPA Gothic (or DejaVu Sans Mono) in a
//                                      multi-line text box, and the five buttons. A Japanese
//                                      window reads those fonts' pages, whatever program draws it.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <cstring>

namespace {

QFont Face(const char* family, double points, const char* fallback, double fallbackPoints,
           QFont::HintingPreference hinting) {
  const bool installed = QFontDatabase::families().contains(QString::fromUtf8(family));
  QFont font(QString::fromUtf8(installed ? family : fallback));
  font.setPointSizeF(installed ? points : fallbackPoints);
  font.setHintingPreference(hinting);
  return font;
}

void AddJapanese(QWidget& window, QGridLayout& grid) {
  window.setFont(Face("IPAPGothic", 8.25, "Noto Sans CJK JP", 7.5, QFont::PreferFullHinting));
  const char* const classes[] = {"英大文字(&U)", "英小文字(&L)", "数字(&N)", "記号(&M)"};
  for (int i = 0; i < 4; ++i) grid.addWidget(new QCheckBox(QString::fromUtf8(classes[i])), 0, i);
  const char* const marks[] = {"！", "”", "＃", "＄", "％", "＆", "’", "（", "）", "＊", "＋",
                               "，", "－", "．", "／", "：", "；", "＜", "＝", "＞", "？", "＠",
                               "［", "￥", "］", "＾", "＿", "｀", "｛", "｜", "｝"};
  QList<QCheckBox*> boxes;
  for (int i = 0; i < 31; ++i) boxes.append(new QCheckBox(QString::fromUtf8(marks[i])));
  boxes.append(new QCheckBox(QStringLiteral("~")));
  for (int i = 0; i < 32; ++i) grid.addWidget(boxes[i], 1 + i / 8, i % 8);
  // The marks that the Japanese faces draw too small, in DejaVu Sans as the main window has them.
  for (int i : {25, 27, 29, 31}) {
    const bool bar = i == 29;
    QFont font = Face("DejaVu Sans", bar ? 8.25 : 11.25, "Noto Sans CJK JP", bar ? 8.25 : 11.25,
                      QFont::PreferFullHinting);
    if (bar) font.setStyleStrategy(QFont::NoAntialias);
    boxes[i]->setFont(font);
  }
  grid.addWidget(new QLabel(QString::fromUtf8("文字数(5～12)")), 5, 0);
  auto* length = new QLineEdit(QStringLiteral("8"));
  length->setFont(Face("IPAPGothic", 11.25, "Noto Sans CJK JP", 10.5, QFont::PreferFullHinting));
  grid.addWidget(length, 5, 1);
  grid.addWidget(new QLabel(QString::fromUtf8("作成したパスワード")), 5, 2);
  auto* result = new QPlainTextEdit(QStringLiteral("k7#Qz!e2"));
  result->setFont(Face("IPAGothic", 14.25, "DejaVu Sans Mono", 12, QFont::PreferVerticalHinting));
  grid.addWidget(result, 5, 3, 1, 3);
  const char* const buttons[] = {"C&reate", "&Copy", "&Save", "E&xit", "&About"};
  for (int i = 0; i < 5; ++i) grid.addWidget(new QPushButton(QString::fromUtf8(buttons[i])), 6, i);
}

void AddPlain(QGridLayout& grid) {
  for (int i = 0; i < 36; ++i) {
    grid.addWidget(new QCheckBox(QString::number(i)), i / 6, i % 6);
  }
  for (int i = 0; i < 5; ++i) {
    grid.addWidget(new QPushButton(QStringLiteral("Button %1").arg(i)), 6, i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool japanese = argc > 1 && std::strcmp(argv[1], "--japanese") == 0;
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  auto* grid = new QGridLayout(&window);
  if (japanese) {
    AddJapanese(window, *grid);
    window.setFixedSize(305, 270);  // the main window's size at 96 dots per inch
  } else {
    AddPlain(*grid);
  }
  window.show();
  return QApplication::exec();
}
