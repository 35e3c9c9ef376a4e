// The main window's layout: every control with its kind, text, tooltip, font, place and size,
// and the focus order. The style is that of WindowLook.h, the fonts those of WindowFonts.h.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/AppInfo.h"
#include "ui/AccessKeys.h"
#include "ui/AppIcon.h"
#include "ui/FixedSizeWindow.h"
#include "ui/MainWindow.h"
#include "ui/SwitchCheckBox.h"
#include "ui/TextBoxes.h"
#include "ui/TwipsRect.h"
#include "ui/WindowFonts.h"
#include "ui/WindowLook.h"

namespace glyphmint {
namespace {

struct MarkBox {
  char tag;  // the mark the box enables
  const char* text;
  const char* tooltip;
};

// The 32 mark boxes: the mark each enables, its caption and its tooltip.
constexpr std::array<MarkBox, kMarkCount> kMarkBoxes = {{
    {'!', "！", "エクスクラメーション(21h)"},
    {'"', "”", "ダブルクォーテーション(22h)"},
    {'#', "＃", "ナンバー(23h)"},
    {'$', "＄", "ドル(24h)"},
    {'%', "％", "パーセント(25h)"},
    {'&', "＆", "アンパサンド(26h)"},
    {'\'', "’", "シングルクォーテーション(27h)"},
    {'(', "（", "開き丸カッコ(28h)"},
    {')', "）", "閉じ丸カッコ(29h)"},
    {'*', "＊", "アスタリスク(2Ah)"},
    {'+', "＋", "プラス(2Bh)"},
    {',', "，", "コンマ(2Ch)"},
    {'-', "－", "マイナス(2Dh)"},
    {'.', "．", "ピリオド(2Eh)"},
    {'/', "／", "スラッシュ(2Fh)"},
    {':', "：", "コロン(3Ah)"},
    {';', "；", "セミコロン(3Bh)"},
    {'<', "＜", "小なり(3Ch)"},
    {'=', "＝", "イコール(3Dh)"},
    {'>', "＞", "大なり(3Eh)"},
    {'?', "？", "クエスチョン((3Fh)"},
    {'@', "＠", "アット(40h)"},
    {'[', "［", "開き角カッコ(5Bh)"},
    {'\\', "￥", "円／バックスラッシュ(5Ch)"},
    {']', "］", "閉じ角カッコ(5Dh)"},
    {'^', "＾", "キャレット(5Eh)"},
    {'_', "＿", "アンダースコア(5Fh)"},
    {'`', "｀", "バッククォート(60h)"},
    {'{', "｛", "開き中カッコ(7Bh)"},
    {'|', "｜", "縦線(7Ch)"},
    {'}', "｝", "閉じ中カッコ(7Dh)"},
    {'~', "~", "チルダ(7Eh)"},
}};

// The table and the switch model name the marks in the same order.
constexpr bool MarkBoxesFollowTheTags() {
  for (std::size_t i = 0; i < kMarkCount; ++i) {
    if (kMarkBoxes[i].tag != kMarkTags[i]) return false;
  }
  return true;
}
static_assert(MarkBoxesFollowTheTags(), "mark box i must enable the mark kMarkTags[i]");

constexpr std::array<int, 4> kMarkColumnLefts = {120, 960, 1800, 2640};
constexpr std::array<int, 8> kMarkRowTops = {360, 634, 908, 1182, 1456, 1730, 2004, 2280};

}  // namespace

// The roles that screen readers meet where Qt's own would mislead: the main window is a frame
// (a plain top-level widget would be a "filler"), and the length box a spin box.
static QAccessibleInterface* AccessibleRoleOf(const QString& className, QObject* object) {
  if (className == QLatin1String("glyphmint::frmMain") && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  if (className == QLatin1String("glyphmint::LengthBox")) return LengthBox::Accessible(object);
  return nullptr;
}

void frmMain::BuildControls() {
  static const bool roles = [] {
    QAccessible::installFactory(&AccessibleRoleOf);
    return true;
  }();
  (void)roles;
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setWindowIcon(AppIcon());
  setFixedSize(Px(4575), Px(4050));
  new FixedSizeWindow(*this);

  auto place = [](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsRect(left, top, width, height));
  };

  // The group box is made first so that the master box made after it lies in front of it.
  frameMarks = new QGroupBox(this);
  frameMarks->setObjectName(QStringLiteral("frameMarks"));
  place(frameMarks, 120, 1185, 3375, 2670);
  // Its title is the master box in front of it, not its own: a screen reader names the group.
  frameMarks->setAccessibleName(QStringLiteral("記号"));

  chkU = new SwitchCheckBox(QStringLiteral("英大文字(&U)"), {}, this);
  chkL = new SwitchCheckBox(QStringLiteral("英小文字(&L)"), {}, this);
  chkN = new SwitchCheckBox(QStringLiteral("数字(&N)"), {}, this);
  chkM = new SwitchCheckBox(QStringLiteral("記号(&M)"), {}, this);
  chkM->setTristate(true);
  place(chkU, 240, 120, 1335, 180);
  place(chkL, 240, 480, 1335, 180);
  place(chkN, 240, 840, 1335, 180);
  place(chkM, 240, 1200, 945, 180);
  chkU->setObjectName(QStringLiteral("chkU"));
  chkL->setObjectName(QStringLiteral("chkL"));
  chkN->setObjectName(QStringLiteral("chkN"));
  chkM->setObjectName(QStringLiteral("chkM"));

  for (int i = 0; i < kMarkCount; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    const MarkBox& mark = kMarkBoxes[idx];
    auto* box = new SwitchCheckBox(QString::fromUtf8(mark.text), std::string(1, mark.tag), frameMarks);
    box->setObjectName(QStringLiteral("chkMD_%1").arg(i));
    box->SetTip(QString::fromUtf8(mark.tooltip));
    box->setAccessibleName(box->Tip());  // what a screen reader says for "！" and the rest
    // Boxes 0 and 8 ("！" and "）") are 615 twips wide, the rest 495, as the window has always
    // been laid out; every caption fits either width, so the wider two only take clicks wider.
    const int width = (i == 0 || i == 8) ? 615 : 495;
    place(box, kMarkColumnLefts[idx / 8], kMarkRowTops[idx % 8], width, 180);
    chkMD[idx] = box;
  }

  lblLength = new QLabel(this);
  lblLength->setObjectName(QStringLiteral("lblLength"));
  lblLength->setWordWrap(true);
  lblLength->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  place(lblLength, 2385, 105, 615, 375);

  txtLength = new LengthBox(this);
  txtLength->setObjectName(QStringLiteral("txtLength"));
  txtLength->setFont(LengthBoxFont());
  place(txtLength, 3075, 75, 705, 330);

  lblResult = new QLabel(QStringLiteral("作成したパスワード"), this);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  place(lblResult, 1635, 585, 1515, 225);

  txtResult = new ResultBox(this);
  txtResult->setObjectName(QStringLiteral("txtResult"));
  txtResult->setFont(ResultBoxFont());
  txtResult->document()->setDocumentMargin(1);
  txtResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  place(txtResult, 1635, 810, 2790, 390);

  // A screen reader names each text box by its label (which has no access key of its own).
  lblLength->setBuddy(txtLength);
  lblResult->setBuddy(txtResult);

  auto button = [&](const char* name, const char* text, int top, const char* tooltip) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(true);  // Enter presses the button that has the focus
    if (tooltip != nullptr) b->setToolTip(QString::fromUtf8(tooltip));
    place(b, 3600, top, 840, 375);
    return b;
  };
  cmdCreate = button("cmdCreate", "C&reate", 1320, "指定された条件で新しいパスワードを作成します。");
  cmdCopy = button("cmdCopy", "&Copy", 1860, "作成したパスワードをクリップボードにコピーします。");
  cmdSave = button("cmdSave", "&Save", 2400,
                   "作成したパスワードをテキストファイルに保存します。既存のファイルを指定した場合は末尾に追加します。");
  cmdExit = button("cmdExit", "E&xit", 2940, nullptr);
  cmdAbout = button("cmdAbout", "&About", 3480, nullptr);
  cmdCreate->setDefault(true);

  chkM->raise();

  ApplyWindowLook(this);
  // "＾", "｀", "｜" and "~", which the window's Japanese faces draw unreadably at its size.
  for (SwitchCheckBox* box : {chkMD[25], chkMD[27], chkMD[29], chkMD[31]}) box->setFont(MarkFont(box->text().front()));
  LetFrameStopAtTitle(frameMarks, chkM);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkU, chkL, chkN, chkM, cmdCreate, cmdCopy,
                                                                   cmdSave, cmdExit, cmdAbout}) {
    ClickAtOnceOnAccessKey(b);
  }

  // Focus order: the class boxes, the two text boxes, the buttons, then the mark boxes.
  QList<QWidget*> order = {chkU, chkL, chkN, chkM, txtLength, txtResult, cmdCreate, cmdCopy, cmdSave, cmdExit,
                           cmdAbout};
  for (SwitchCheckBox* box : chkMD) order.append(box);
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace glyphmint
