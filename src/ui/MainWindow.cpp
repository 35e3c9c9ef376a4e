#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QProxyStyle>
#include <QSessionManager>
#include <QStyleFactory>

#include "core/AppInfo.h"
#include "settings/Settings.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/Clipboard.h"
#include "ui/Twips.h"

namespace glyphmint {
namespace {

struct MarkBox {
  const char* text;
  const char* tooltip;
};

// Captions and tooltips of the 32 mark boxes, in the order of their tags.
constexpr std::array<MarkBox, kMarkCount> kMarkBoxes = {{
    {"！", "エクスクラメーション(21h)"}, {"”", "ダブルクォーテーション(22h)"},
    {"＃", "ナンバー(23h)"},             {"＄", "ドル(24h)"},
    {"％", "パーセント(25h)"},           {"＆", "アンパサンド(26h)"},
    {"’", "シングルクォーテーション(27h)"}, {"（", "開き丸カッコ(28h)"},
    {"）", "閉じ丸カッコ(29h)"},         {"＊", "アスタリスク(2Ah)"},
    {"＋", "プラス(2Bh)"},               {"，", "コンマ(2Ch)"},
    {"－", "マイナス(2Dh)"},             {"．", "ピリオド(2Eh)"},
    {"／", "スラッシュ(2Fh)"},           {"：", "コロン(3Ah)"},
    {"；", "セミコロン(3Bh)"},           {"＜", "小なり(3Ch)"},
    {"＝", "イコール(3Dh)"},             {"＞", "大なり(3Eh)"},
    {"？", "クエスチョン((3Fh)"},        {"＠", "アット(40h)"},
    {"［", "開き角カッコ(5Bh)"},         {"￥", "円／バックスラッシュ(5Ch)"},
    {"］", "閉じ角カッコ(5Dh)"},         {"＾", "キャレット(5Eh)"},
    {"＿", "アンダースコア(5Fh)"},       {"｀", "バッククォート(60h)"},
    {"｛", "開き中カッコ(7Bh)"},         {"｜", "縦線(7Ch)"},
    {"｝", "閉じ中カッコ(7Dh)"},         {"~", "チルダ(7Eh)"},
}};

constexpr std::array<int, 4> kMarkColumnLefts = {120, 960, 1800, 2640};
constexpr std::array<int, 8> kMarkRowTops = {360, 634, 908, 1182, 1456, 1730, 2004, 2280};

QString U8(const char* text) { return QString::fromUtf8(text); }

// The named Japanese face first, then the faces a Linux desktop has in its place. Where the
// proportional Gothic is missing, its fixed-pitch sister stands in: the window then needs one
// Japanese font file instead of two, which starts it faster and smaller.
QStringList ProportionalFaces() {
  return {U8("ＭＳ Ｐゴシック"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")};
}

// A font of the given faces in order of preference, normal weight, upright and plain. Faces
// that are not installed are left out of the request: looking for a missing face sends the
// font matching through a slow fallback search, which alone made the window start markedly
// later. With none of them installed the request stays whole and the style hint decides.
QFont JapaneseFont(const QStringList& families, double points, bool fixedPitch) {
  QStringList installed;
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) installed.append(family);
  }
  QFont font;
  font.setFamilies(installed.isEmpty() ? families : installed);
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setStyleHint(fixedPitch ? QFont::Monospace : QFont::SansSerif);
  font.setFixedPitch(fixedPitch);
  return font;
}

// The window is laid out to the pixel, so it is drawn in one style on every desktop: Fusion,
// with the narrower gap between a check box and its caption that the small mark boxes need.
class WindowStyle final : public QProxyStyle {
 public:
  WindowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_CheckBoxLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

QStyle* SharedWindowStyle() {
  static WindowStyle* style = [] {
    auto* s = new WindowStyle;
    s->setParent(qApp);  // ends with the application
    return s;
  }();
  return style;
}

}  // namespace

// The create request's view of the window.
class frmMain::CreateHostImpl final : public CreateHost {
 public:
  explicit CreateHostImpl(frmMain& w) : w_(w) {}
  std::string LengthText() const override { return w_.txtLength->text().toStdString(); }
  void SetLengthText(const std::string& text) override { w_.txtLength->setText(QString::fromStdString(text)); }
  void SetResultText(const std::string& text) override { w_.txtResult->SetText(QString::fromStdString(text)); }
  void SetPasswordUnsaved(bool unsaved) override { w_.PasswordUnsaved = unsaved; }
  void LoadSettings() override { w_.LoadSettings(); }
  MessageBoxService& Messages() override { return w_.services_.messages; }

 private:
  frmMain& w_;
};

// The save's view of the window.
class frmMain::SaveHostImpl final : public SaveHost {
 public:
  explicit SaveHostImpl(frmMain& w) : w_(w) {}
  cCommonDlg& SaveDialog() override { return w_.saveDialog_; }
  QString ResultText() const override { return w_.txtResult->Text(); }
  void SetPasswordUnsaved(bool unsaved) override { w_.PasswordUnsaved = unsaved; }
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  MessageBoxService& Messages() override { return w_.services_.messages; }
  PasswordFileIo& PasswordFile() override { return w_.services_.passwordFile; }
  ProgramExit& Exit() override { return w_.services_.exit; }

 private:
  frmMain& w_;
};

frmMain::frmMain(MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(services),
      createHost_(std::make_unique<CreateHostImpl>(*this)),
      saveDialog_(services.saveFileDialog),
      saveHost_(std::make_unique<SaveHostImpl>(*this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kAppTitle));
  setWindowIcon(AppIcon());
  setFont(JapaneseFont(ProportionalFaces(), 8.25, false));
  setFixedSize(Px(4575), Px(4050));
  BuildControls();
  connect(qApp, &QGuiApplication::commitDataRequest, this, &frmMain::CommitSessionData);
  // Ending the session after the question was answered, or any other quit of the
  // application, still unloads the window and so writes the settings.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!unloaded_) Form_Unload();
  });
}

frmMain::~frmMain() = default;

void frmMain::BuildControls() {
  auto place = [](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsRect(left, top, width, height));
  };

  // The group box is made first so that the master box made after it lies in front of it.
  frameMarks = new QGroupBox(this);
  frameMarks->setObjectName(QStringLiteral("frameMarks"));
  place(frameMarks, 120, 1185, 3375, 2670);

  chkU = new SwitchCheckBox(U8("英大文字(&U)"), {}, this);
  chkL = new SwitchCheckBox(U8("英小文字(&L)"), {}, this);
  chkN = new SwitchCheckBox(U8("数字(&N)"), {}, this);
  chkM = new SwitchCheckBox(U8("記号(&M)"), {}, this);
  chkM->setTristate(true);
  chkM->setAutoFillBackground(true);  // covers the group box's frame line behind its text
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
    auto* box = new SwitchCheckBox(U8(kMarkBoxes[idx].text), std::string(1, kMarkTags[idx]), frameMarks);
    box->setObjectName(QStringLiteral("chkMD_%1").arg(i));
    box->setToolTip(U8(kMarkBoxes[idx].tooltip));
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
  txtLength->setFont(JapaneseFont(ProportionalFaces(), 11.25, false));
  place(txtLength, 3075, 75, 705, 330);

  lblResult = new QLabel(U8("作成したパスワード"), this);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  place(lblResult, 1635, 585, 1515, 225);

  txtResult = new ResultBox(this);
  txtResult->setObjectName(QStringLiteral("txtResult"));
  txtResult->setFont(JapaneseFont({U8("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                                   QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")},
                                  14.25, true));
  txtResult->document()->setDocumentMargin(1);
  txtResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  place(txtResult, 1635, 810, 2790, 390);

  auto button = [&](const char* name, const char* text, int top, const char* tooltip) {
    auto* b = new QPushButton(U8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(true);  // Enter presses the button that has the focus
    if (tooltip != nullptr) b->setToolTip(U8(tooltip));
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

  setStyle(SharedWindowStyle());
  for (QWidget* w : findChildren<QWidget*>()) w->setStyle(SharedWindowStyle());

  // Focus order: the class boxes, the two text boxes, the buttons, then the mark boxes.
  QList<QWidget*> order = {chkU, chkL, chkN, chkM, txtLength, txtResult, cmdCreate, cmdCopy, cmdSave, cmdExit,
                           cmdAbout};
  for (SwitchCheckBox* box : chkMD) order.append(box);
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  switches_.chkU = chkU;
  switches_.chkL = chkL;
  switches_.chkN = chkN;
  switches_.chkM = chkM;
  for (std::size_t i = 0; i < chkMD.size(); ++i) switches_.chkMD[i] = chkMD[i];
  WireClickRules(switches_);

  connect(cmdCreate, &QPushButton::clicked, this, &frmMain::cmdCreate_Click);
  connect(cmdCopy, &QPushButton::clicked, this, &frmMain::cmdCopy_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
  connect(cmdAbout, &QPushButton::clicked, this, &frmMain::cmdAbout_Click);
  connect(txtLength, &QLineEdit::textChanged, this, &frmMain::txtLength_Change);
  connect(txtResult, &ResultBox::gotFocus, this, &frmMain::txtResult_GotFocus);
}

void frmMain::Form_Load() {
  LoadSettings();
  chars_ = std::make_unique<clsChars>(switches_, services_.random);
  if (!AnyClassChecked(switches_)) chars_->SetDefaultChars();
  lblLength->setText(QStringLiteral("文字数(%1～%2)").arg(kMinLength).arg(kMaxLength));
  if (txtLength->text().isEmpty()) txtLength->setText(QString::fromLatin1(kDefaultLengthText));
  cmdCreate_Click();
  PasswordUnsaved = false;
  saveDialog_.SetForm(this);
  saveDialog_.SetDialogTitle(QString::fromUtf8(kSaveDialogTitle));
  saveDialog_.SetFilter(QString::fromUtf8(kSaveDialogFilter));
  saveDialog_.SetFilterIndex(kSaveDialogFilterIndex);
  saveDialog_.SetFlags(kSaveDialogFlags);
  saveDialog_.SetInitDir(QDir::currentPath());
  saveDialog_.SetCancelError(false);
  const QRect box = txtLength->geometry();
  lengthSpin_.Create(this, txtLength, kMinLength, kMaxLength, txtLength->text().toInt(), 0, 0, false, false, false,
                     box.left(), box.top(), Px(255), box.height());
  chkU->setFocus();
}

frmAbout* frmMain::AboutBox() { return about_; }

frmAbout* frmMain::LoadAboutBox() {
  if (about_ == nullptr) {
    about_ = new frmAbout(this);
    about_->Form_Load();
  }
  return about_;
}

void frmMain::cmdCreate_Click() {
  if (chars_) glyphmint::cmdCreate_Click(*createHost_, *chars_);
}

void frmMain::cmdCopy_Click() { services_.clipboard.SetPasswordText(txtResult->Text()); }

void frmMain::cmdSave_Click() { glyphmint::cmdSave_Click(*saveHost_); }

void frmMain::cmdAbout_Click() {
  frmAbout* about = LoadAboutBox();
  about->exec();
  if (about_ != nullptr && about_->Unloaded()) {
    delete about_;
    about_ = nullptr;
  }
}

void frmMain::cmdExit_Click() { close(); }

void frmMain::txtLength_Change() {
  const QString text = txtLength->text();
  if (text.isEmpty()) {
    lastLengthText_ = text;
    return;
  }
  const std::optional<int> n = ReadLengthDigits(text.toStdString());
  if (!n) {
    // Only pasting brings anything but digits here; the box keeps its previous text.
    txtLength->setText(lastLengthText_);
    return;
  }
  lastLengthText_ = text;
  if (*n < kMinLength) {
    txtLength->setText(QString::number(kMinLength));
  } else if (*n > kMaxLength) {
    txtLength->setText(QString::number(kMaxLength));
  }
}

void frmMain::txtResult_GotFocus() { txtResult->selectAll(); }

void frmMain::Form_QueryUnload(int& Cancel) {
  if (!PasswordUnsaved) return;
  const int answer = services_.messages.Show("作成したパスワードを保存していません。\r\n終了しますか?",
                                             mb::kOkCancel | mb::kIconNone, kAppTitle);
  if (answer == mb::kIdCancel) Cancel = 1;
}

void frmMain::Form_Unload() {
  unloaded_ = true;
  chars_.reset();
  lengthSpin_.Destroy();
  SaveSettings();
  delete about_;
  about_ = nullptr;
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  int cancel = 0;
  Form_QueryUnload(cancel);
  if (cancel != 0) {
    event->ignore();
    return;
  }
  Form_Unload();
  event->accept();
}

void frmMain::CommitSessionData(QSessionManager& manager) {
  if (unloaded_ || !PasswordUnsaved) return;
  if (!manager.allowsInteraction()) return;
  int cancel = 0;
  Form_QueryUnload(cancel);
  manager.release();
  if (cancel != 0) {
    manager.cancel();
    return;
  }
  // The user agreed to quit without saving: do not ask again when the session ends.
  PasswordUnsaved = false;
}

void frmMain::keyPressEvent(QKeyEvent* event) {
  // Keys that no control took: Enter presses Create, Esc presses Exit.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        cmdCreate->click();
        return;
      }
      break;
    case Qt::Key_Escape:
      cmdExit->click();
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void frmMain::LoadSettings() { glyphmint::LoadSettings(*this); }

void frmMain::SaveSettings() { glyphmint::SaveSettings(*this); }

double frmMain::TwipsPerPixelX() const {
  const QScreen* s = screen();
  return s != nullptr && s->logicalDotsPerInchX() > 0 ? 1440.0 / s->logicalDotsPerInchX() : kTwipsPerPixel;
}

double frmMain::TwipsPerPixelY() const {
  const QScreen* s = screen();
  return s != nullptr && s->logicalDotsPerInchY() > 0 ? 1440.0 / s->logicalDotsPerInchY() : kTwipsPerPixel;
}

WindowState frmMain::State() const {
  const Qt::WindowStates s = windowState();
  if (s & Qt::WindowMinimized) return WindowState::Minimized;
  if (s & Qt::WindowMaximized) return WindowState::Maximized;
  return WindowState::Normal;
}

void frmMain::SetState(WindowState state) {
  switch (state) {
    case WindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    case WindowState::Maximized: setWindowState(Qt::WindowMaximized); break;
    case WindowState::Normal: setWindowState(Qt::WindowNoState); break;
  }
}

float frmMain::Top() const { return static_cast<float>(pos().y() * TwipsPerPixelY()); }
float frmMain::Left() const { return static_cast<float>(pos().x() * TwipsPerPixelX()); }
float frmMain::Width() const { return static_cast<float>(frameGeometry().width() * TwipsPerPixelX()); }
float frmMain::Height() const { return static_cast<float>(frameGeometry().height() * TwipsPerPixelY()); }
namespace {
// A saved place far outside any screen is kept within what a window position can hold.
int PixelsFromTwips(float twips, double twipsPerPixel) {
  constexpr double kLimit = 1000000.0;
  const double px = static_cast<double>(twips) / twipsPerPixel;
  if (!(px == px)) return 0;  // not a number
  return qRound(qBound(-kLimit, px, kLimit));
}
}  // namespace

void frmMain::SetTop(float twips) { move(pos().x(), PixelsFromTwips(twips, TwipsPerPixelY())); }
void frmMain::SetLeft(float twips) { move(PixelsFromTwips(twips, TwipsPerPixelX()), pos().y()); }
QString frmMain::LengthText() const { return txtLength->text(); }
void frmMain::SetLengthText(const QString& text) { txtLength->setText(text); }

}  // namespace glyphmint
