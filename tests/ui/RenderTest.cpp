// The main window and the about box as drawn, looked at pixel by pixel, with the fonts of one
// font set at one scale, given on the command line (render_tests --fonts=noto --scale=1.5).
// CTest runs these tests for every set at every scale.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "support/TestProcessFolder.h"
#include "UiFixture.h"
#include "ui/AboutBox.h"
#include "ui/TwipsRect.h"

namespace glyphmint::test {
namespace {

QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A rectangle of widget coordinates in the image's pixels.
QRect InPixels(const QRect& r, qreal ratio) {
  return QRect(qFloor(r.left() * ratio), qFloor(r.top() * ratio), qCeil(r.width() * ratio), qCeil(r.height() * ratio));
}

// The device pixels that lie wholly inside a rectangle of widget coordinates.
QRect WholePixels(const QRect& r, qreal ratio) {
  return QRect(QPoint(qCeil(r.left() * ratio), qCeil(r.top() * ratio)),
               QPoint(qFloor((r.right() + 1) * ratio) - 1, qFloor((r.bottom() + 1) * ratio) - 1));
}

int Difference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The colour most pixels of the area's outline have: the ground that text is drawn on (its
// middle may hold more text than ground, on a button's gradient at three times the size).
QRgb Ground(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (y == area.top() || y == area.bottom() || x == area.left() || x == area.right()) ++counts[image.pixel(x, y)];
    }
  }
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The bounding box of the ink in the area: the pixels that stand out from the ground.
QRect InkBox(const QImage& image, const QRect& area, QRgb ground) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Difference(image.pixel(x, y), ground) > 48) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// A caption as a control draws it: where, with which alignment flags and text colour.
struct Caption {
  QRect rect;
  int flags;
  QPalette::ColorRole role;
};

Caption CaptionOf(QWidget* w) {
  QStyle* style = w->style();
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return {style->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, QPalette::WindowText};
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return {style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
            Qt::AlignCenter | Qt::TextShowMnemonic, QPalette::ButtonText};
  }
  auto* label = qobject_cast<QLabel*>(w);
  return {label->contentsRect(), int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
          QPalette::WindowText};
}

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return qobject_cast<QLabel*>(w)->text();
}

void SetTextOf(QWidget* w, const QString& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else {
    qobject_cast<QLabel*>(w)->setText(text);
  }
}

// The ink of the control's caption as it shows: the pixels in the area that change when the
// caption is taken away.
QRect DrawnInk(QWidget* w, const QRect& area) {
  const QImage with = Grab(w);
  const QString text = TextOf(w);
  SetTextOf(w, QString());
  const QImage without = Grab(w);
  SetTextOf(w, text);
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Difference(with.pixel(x, y), without.pixel(x, y)) > 48) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The caption's ink when nothing clips it, in the control's pixels: drawn by the control's
// style with its font on the control's ground, in the caption's own rectangle, into an image
// of the control's width and far taller, moved down by a whole number of device pixels, so
// that its glyphs fall on the pixel grid as in the control.
QRect FreeInk(QWidget* w, const Caption& caption, QRgb ground, qreal ratio) {
  const int grow = qCeil(4 * (caption.rect.height() + 10) * ratio);  // in device pixels
  QImage image(qCeil(w->width() * ratio), qCeil(w->height() * ratio) + 2 * grow, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(ground);
  QPainter painter(&image);
  painter.translate(0, grow / ratio);
  painter.setFont(w->font());
  w->style()->drawItemText(&painter, caption.rect, caption.flags, w->palette(), true, TextOf(w), caption.role);
  painter.end();
  return InkBox(image, image.rect(), ground).translated(0, -grow);
}

// This run's font set, as the command line names it: ipa, noto or both.
QByteArray fontSetName;

// Which Japanese faces this run's font set holds.
struct FontSet {
  bool ipa;
  bool noto;
};

FontSet ExpectedFontSet() {
  return {fontSetName == "ipa" || fontSetName == "both", fontSetName == "noto" || fontSetName == "both"};
}

class RenderTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ratio = window->devicePixelRatioF();
    FocusOn(window->chkU);  // no caret and no selection in the text boxes
  }

  // The window's check boxes, labels and buttons, and the about box's.
  std::vector<QWidget*> Captioned() {
    std::vector<QWidget*> controls = {window->chkU,    window->chkL,    window->chkN,      window->chkM,
                                      window->lblLength, window->lblResult, window->cmdCreate, window->cmdCopy,
                                      window->cmdSave, window->cmdExit, window->cmdAbout};
    for (SwitchCheckBox* b : window->chkMD) controls.push_back(b);
    frmAbout* about = window->LoadAboutBox();
    about->show();
    QApplication::processEvents();
    for (QWidget* w : std::initializer_list<QWidget*>{about->cmdOK, about->lblTitle, about->lblVersion,
                                                     about->lblCopyright}) {
      controls.push_back(w);
    }
    return controls;
  }

  qreal ratio = 1;
};

TEST_F(RenderTest, RunsWithTheFontsOfItsSet) {
  const FontSet set = ExpectedFontSet();
  ASSERT_TRUE(set.ipa || set.noto) << "no font set given (--fonts=ipa, noto or both)";
  ASSERT_EQ(QFontDatabase::hasFamily("IPAPGothic"), set.ipa) << "FONTCONFIG_FILE does not hold this set's fonts";
  ASSERT_EQ(QFontDatabase::hasFamily("Noto Sans CJK JP"), set.noto) << "FONTCONFIG_FILE does not hold this set's fonts";
  // The proportional Gothic for the window and the length box, IPA's where it is installed;
  // for the result box IPA's fixed-pitch Gothic, else DejaVu Sans Mono.
  const QString proportional = set.ipa ? "IPAPGothic" : "Noto Sans CJK JP";
  const QString fixed = set.ipa ? "IPAGothic" : "DejaVu Sans Mono";
  EXPECT_EQ(QFontInfo(window->font()).family(), proportional);
  EXPECT_EQ(QFontInfo(window->chkU->font()).family(), proportional);
  EXPECT_EQ(QFontInfo(window->txtLength->font()).family(), proportional);
  EXPECT_EQ(QFontInfo(window->txtResult->font()).family(), fixed);
  EXPECT_EQ(QFontInfo(window->LoadAboutBox()->lblCopyright->font()).family(), proportional);
}

TEST_F(RenderTest, EveryCheckBoxShowsItsWholeSquare) {
  std::vector<QCheckBox*> boxes = {window->chkU, window->chkL, window->chkN, window->chkM};
  for (SwitchCheckBox* b : window->chkMD) boxes.push_back(b);
  for (QCheckBox* check : boxes) {
    SCOPED_TRACE(check->objectName().toStdString());
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect square = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    ASSERT_TRUE(check->rect().contains(square)) << "the square lies partly outside its box";
    // Its top and bottom edges are drawn: a row darker than the ground across most of it,
    // in the square's upper and in its lower quarter.
    const QImage image = Grab(check);
    const QRect px = InPixels(square, ratio) & image.rect();
    const QRgb ground = check->palette().color(QPalette::Window).rgb();
    auto edgeRowsIn = [&](int fromRow, int toRow) {
      int rows = 0;
      for (int y = fromRow; y <= toRow; ++y) {
        int dark = 0;
        for (int x = px.left() + px.width() / 4; x <= px.right() - px.width() / 4; ++x) {
          dark += qGray(image.pixel(x, y)) + 20 < qGray(ground);
        }
        rows += dark * 10 >= 8 * (px.width() / 2);
      }
      return rows;
    };
    EXPECT_GE(edgeRowsIn(px.top(), px.top() + px.height() / 4), 1) << "no top edge";
    EXPECT_GE(edgeRowsIn(px.bottom() - px.height() / 4, px.bottom()), 1) << "no bottom edge";
  }
}

TEST_F(RenderTest, EveryCaptionIsWholeInsideItsControl) {
  for (QWidget* w : Captioned()) {
    SCOPED_TRACE(w->objectName().toStdString() + " " + TextOf(w).toStdString());
    const Caption caption = CaptionOf(w);
    const QImage image = Grab(w);
    const QRect area = InPixels(caption.rect, ratio) & image.rect();
    const QRect drawn = DrawnInk(w, area);
    const QRect free = FreeInk(w, caption, Ground(image, area), ratio);
    ASSERT_FALSE(free.isEmpty());
    // All the ink there is when nothing clips it, underlines included, shows in the control.
    EXPECT_LE(drawn.top(), free.top()) << "cut at the top";
    EXPECT_GE(drawn.bottom(), free.bottom()) << "cut at the bottom";
    EXPECT_GE(drawn.width(), free.width() - 1) << "cut at a side";
  }
}

// Where a control's frame lies within it: the style's frame of a group box (below its title
// room), the whole control otherwise.
QRect FrameOf(QWidget* w) {
  if (auto* group = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
  }
  return w->rect();
}

// The device pixels that a control's frame covers in its window, partly covered ones included.
QRect PixelsInWindow(QWidget* w, qreal ratio) {
  const QRect frame = FrameOf(w).translated(w->mapTo(w->window(), QPoint(0, 0)));
  return QRect(QPoint(qFloor(frame.left() * ratio), qFloor(frame.top() * ratio)),
               QPoint(qCeil((frame.right() + 1) * ratio) - 1, qCeil((frame.bottom() + 1) * ratio) - 1));
}

// How many places along the middle of one edge of the control (from 40 to 80 hundredths of its
// length, clear of rounded corners and of what stands across an edge) show no frame: no pixel
// of the edge's outer band, as deep as two logical pixels, that stands out from both the
// window's ground and the control's inside.
int PlacesWithoutFrame(const QImage& image, const QRect& px, Qt::Edge edge, QRgb ground, QRgb inside,
                       qreal ratio) {
  const bool across = edge == Qt::TopEdge || edge == Qt::BottomEdge;
  const int length = across ? px.width() : px.height();
  const int depth = qCeil(2 * ratio) + 1;
  int missing = 0;
  for (int along = length * 4 / 10; along <= length * 8 / 10; ++along) {
    bool framed = false;
    for (int in = 0; in < depth && !framed; ++in) {
      const QPoint at = edge == Qt::TopEdge      ? QPoint(px.left() + along, px.top() + in)
                        : edge == Qt::BottomEdge ? QPoint(px.left() + along, px.bottom() - in)
                        : edge == Qt::LeftEdge   ? QPoint(px.left() + in, px.top() + along)
                                                 : QPoint(px.right() - in, px.top() + along);
      const QRgb pixel = image.pixel(at);
      framed = Difference(pixel, ground) > 20 && Difference(pixel, inside) > 20;
    }
    missing += framed ? 0 : 1;
  }
  return missing;
}

TEST_F(RenderTest, ResultBoxShowsUnderscoresAndDescenders) {
  ResultBox* result = window->txtResult;
  const QRect inside = WholePixels(result->contentsRect(), ratio);
  const QRgb ground = result->palette().color(QPalette::Base).rgb();
  for (const char* text : {"gy_pj,Q_|12", "_", "gjpyQ"}) {
    SCOPED_TRACE(text);
    result->SetText(text);
    const QRect drawn = InkBox(Grab(result), inside, ground);
    // The same text drawn by itself with the box's font, on a ground with room around it.
    const QFontMetricsF fm(result->font());
    QImage free(qCeil(4 * fm.horizontalAdvance(text) * ratio) + 40, qCeil(4 * fm.height() * ratio),
                QImage::Format_RGB32);
    free.setDevicePixelRatio(ratio);
    free.fill(ground);
    QPainter painter(&free);
    painter.setFont(result->font());
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, 2 * fm.height()), text);
    painter.end();
    const QRect expected = InkBox(free, free.rect(), ground);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(drawn.height(), expected.height()) << "cut at the top or the bottom";
    EXPECT_NEAR(drawn.width(), expected.width(), 1);
    EXPECT_LT(drawn.bottom(), inside.bottom()) << "ink on the frame's edge";
  }
}

// The pixels of the result box that its text inks at least the given part as strongly as its
// text colour does.
std::set<std::pair<int, int>> ResultInk(ResultBox* result, const QString& text, qreal ratio, double part = 0.5) {
  result->SetText(text);
  const QImage image = Grab(result);
  const QRect inside = WholePixels(result->contentsRect(), ratio);
  const QRgb ground = result->palette().color(QPalette::Base).rgb();
  const int full = Difference(result->palette().color(QPalette::Text).rgb(), ground);
  std::set<std::pair<int, int>> ink;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (Difference(image.pixel(x, y), ground) >= part * full) ink.insert({x, y});
    }
  }
  return ink;
}

QRect BoundsOf(const std::set<std::pair<int, int>>& ink) {
  QRect box;
  for (const auto& [x, y] : ink) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(RenderTest, ResultBoxTellsLookalikesApart) {
  ResultBox* result = window->txtResult;
  // A zero carries a dot or a slash inside: ink in the middle of its box, where an O has none.
  auto inkInTheMiddle = [&](const QString& text) {
    const auto ink = ResultInk(result, text, ratio);
    const QRect b = BoundsOf(ink);
    const QRect middle(b.left() + b.width() / 3, b.top() + b.height() / 3, b.width() - 2 * (b.width() / 3),
                       b.height() - 2 * (b.height() / 3));
    return std::count_if(ink.begin(), ink.end(), [&](auto p) { return middle.contains(p.first, p.second); });
  };
  EXPECT_GT(inkInTheMiddle("0"), 0) << "a zero like an O";
  EXPECT_EQ(inkInTheMiddle("O"), 0);
  // One, l, I and the bar differ in several pixels each from each other, drawn in one place.
  const QString strokes = "1lI|";
  for (int i = 0; i < strokes.size(); ++i) {
    for (int j = i + 1; j < strokes.size(); ++j) {
      SCOPED_TRACE(QString("%1 and %2").arg(strokes[i]).arg(strokes[j]).toStdString());
      const auto a = ResultInk(result, strokes[i], ratio);
      const auto b = ResultInk(result, strokes[j], ratio);
      std::vector<std::pair<int, int>> differing;
      std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differing));
      EXPECT_GE(differing.size(), static_cast<std::size_t>(qRound(4 * ratio * ratio)));
    }
  }
  // The bar is drawn in the text's colour, or nearly, not as a grey line beside the pixel grid.
  const auto bar = ResultInk(result, "|", ratio, 0.8);
  EXPECT_GE(BoundsOf(bar).height(), qRound(10 * ratio)) << "no dark bar";
}

// A mark box's caption as drawn: its image, its ink's bounds and the colour of its ground.
struct MarkInk {
  QImage image;
  QRect box;
  QRgb ground;
  // The mean column of the ink in one row of the bounds, or -1 without ink there.
  double MeanColumn(int y) const {
    int sum = 0, count = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
      if (Difference(image.pixel(x, y), ground) > 48) sum += x, ++count;
    }
    return count > 0 ? double(sum) / count : -1;
  }
  bool InkAt(int x, int y) const { return Difference(image.pixel(x, y), ground) > 48; }
};

// The marks that the window's Japanese faces draw unreadably at its size, each with what makes
// its caption recognisable as its character.
struct MarkShape {
  int index;
  const char* text;
  const char* name;
  void (*check)(const MarkInk& ink, qreal ratio);
};

const MarkShape kMarkShapes[] = {
    {31, "~", "tilde",
     [](const MarkInk& ink, qreal ratio) {
       // Its middle lies in the middle third of the box (an overline lies in the top third),
       // and it is a wave: wider than tall, and more than a flat stroke.
       const double middle = (ink.box.top() + ink.box.bottom() + 1) / 2.0 / ink.image.height();
       EXPECT_GT(middle, 1.0 / 3);
       EXPECT_LT(middle, 2.0 / 3);
       EXPECT_GT(ink.box.width(), 2 * ink.box.height());
       EXPECT_GE(ink.box.height(), qRound(2 * ratio));
     }},
    {25, "＾", "caret",
     [](const MarkInk& ink, qreal ratio) {
       // A roof in the upper half: wider than tall and more than a dash, its top row in the
       // middle and its bottom row at both ends with nothing between them.
       EXPECT_LT(ink.box.bottom(), ink.image.height() / 2 + qRound(ratio));
       EXPECT_GT(ink.box.width(), ink.box.height());
       EXPECT_GE(ink.box.height(), qRound(3 * ratio));
       const double apex = ink.MeanColumn(ink.box.top());
       EXPECT_NEAR(apex, (ink.box.left() + ink.box.right()) / 2.0, ink.box.width() / 6.0 + 0.5);
       EXPECT_TRUE(ink.InkAt(ink.box.left(), ink.box.bottom()) || ink.InkAt(ink.box.left() + 1, ink.box.bottom()));
       EXPECT_TRUE(ink.InkAt(ink.box.right(), ink.box.bottom()) || ink.InkAt(ink.box.right() - 1, ink.box.bottom()));
       EXPECT_FALSE(ink.InkAt(qRound(apex), ink.box.bottom())) << "no gap under the apex";
     }},
    {27, "｀", "back quote",
     [](const MarkInk& ink, qreal ratio) {
       // A short stroke in the upper half falling to the right: its top row's ink lies left
       // of its bottom row's.
       EXPECT_LT(ink.box.bottom(), ink.image.height() / 2 + qRound(ratio));
       EXPECT_GE(ink.box.height(), qRound(2 * ratio));
       EXPECT_GE(ink.box.width(), qRound(2 * ratio));
       EXPECT_LT(ink.MeanColumn(ink.box.top()) + 0.5, ink.MeanColumn(ink.box.bottom()));
     }},
    {29, "｜", "vertical line",
     [](const MarkInk& ink, qreal ratio) {
       // Most of the box's height, narrow, and in the text's colour along it rather than a
       // grey line across two pixel columns.
       EXPECT_GE(ink.box.height(), ink.image.height() * 3 / 4);
       EXPECT_LE(ink.box.width(), qCeil(2 * ratio));
       int darkRows = 0;
       for (int y = ink.box.top(); y <= ink.box.bottom(); ++y) {
         int strongest = 0;
         for (int x = ink.box.left(); x <= ink.box.right(); ++x) {
           strongest = std::max(strongest, Difference(ink.image.pixel(x, y), ink.ground));
         }
         darkRows += strongest * 10 >= 8 * qGray(ink.ground) ? 1 : 0;
       }
       EXPECT_GE(darkRows, ink.box.height() * 3 / 4) << "a grey line";
     }},
};

void PrintTo(const MarkShape& mark, std::ostream* os) { *os << mark.name; }

class MarkShapeTest : public RenderTest, public ::testing::WithParamInterface<MarkShape> {};

TEST_P(MarkShapeTest, CaptionIsRecognisable) {
  SwitchCheckBox* mark = window->chkMD[static_cast<std::size_t>(GetParam().index)];
  ASSERT_EQ(mark->text(), QString::fromUtf8(GetParam().text));
  const Caption caption = CaptionOf(mark);
  const QImage image = Grab(mark);
  const QRect area = InPixels(caption.rect, ratio) & image.rect();
  const QRgb ground = Ground(image, area);
  const MarkInk ink{image, InkBox(image, area, ground), ground};
  ASSERT_FALSE(ink.box.isEmpty());
  GetParam().check(ink, ratio);
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkShapeTest, ::testing::ValuesIn(kMarkShapes),
                         [](const ::testing::TestParamInfo<MarkShape>& mark) {
                           return std::string(mark.param.name) == "back quote"      ? std::string("backquote")
                                  : std::string(mark.param.name) == "vertical line" ? std::string("bar")
                                                                                    : std::string(mark.param.name);
                         });

TEST_F(RenderTest, MasterBoxHasTheFillOfWhatLiesBehindIt) {
  // The master box's right end holds no text: there the window shows the same with and
  // without the box.
  const QRect master = window->chkM->geometry();
  const QRect spot = InPixels(QRect(master.right() - 3, master.top() + 2, 2, master.height() - 4), ratio);
  const QImage shown = Grab(window.get()).copy(spot);
  window->chkM->hide();
  const QImage behind = Grab(window.get()).copy(spot);
  window->chkM->show();
  EXPECT_EQ(shown, behind);
}

// A desktop's palette: the light one of the style, a dark one as dark desktop themes have, or
// a high-contrast one, white on black.
enum class Look { kLight, kDark, kWhiteOnBlack };

QPalette DesktopPalette(Look look) {
  if (look == Look::kLight) return QApplication::style()->standardPalette();
  if (look == Look::kWhiteOnBlack) {
    QPalette palette(Qt::white, Qt::black, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::black,
                     Qt::black);
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
  }
  QPalette palette;
  for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(34, 32, 32)},
                                     std::pair{QPalette::WindowText, QColor(238, 238, 236)},
                                     std::pair{QPalette::Base, QColor(45, 45, 45)},
                                     std::pair{QPalette::Text, QColor(238, 238, 236)},
                                     std::pair{QPalette::Button, QColor(53, 50, 50)},
                                     std::pair{QPalette::ButtonText, QColor(238, 238, 236)}}) {
    palette.setColor(role, colour);
  }
  return palette;
}

void PrintTo(Look look, std::ostream* os) {
  *os << (look == Look::kLight ? "light" : look == Look::kDark ? "dark" : "white on black");
}

class RenderWithPaletteTest : public RenderTest, public ::testing::WithParamInterface<Look> {
 protected:
  void SetUp() override {
    QApplication::setPalette(DesktopPalette(GetParam()));
    RenderTest::SetUp();
  }
  void TearDown() override {
    RenderTest::TearDown();
    QApplication::setPalette(QPalette());
  }
};

TEST_P(RenderWithPaletteTest, AboutBoxTextsAreInThePaletteTextColour) {
  frmAbout* about = window->LoadAboutBox();
  about->show();
  QApplication::processEvents();
  const QPalette palette = about->palette();
  const QRgb text = palette.color(QPalette::WindowText).rgb();
  for (QLabel* label : {about->lblTitle, about->lblVersion, about->lblCopyright}) {
    SCOPED_TRACE(label->text().toStdString());
    const QImage image = Grab(label);
    const QRgb ground = Ground(image, image.rect());
    ASSERT_GT(Difference(ground, text), 100) << "the label is not drawn on the palette's window colour";
    // The ink that stands out most from the ground: the palette's text colour, or near it.
    QRgb most = ground;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (Difference(image.pixel(x, y), ground) > Difference(most, ground)) most = image.pixel(x, y);
      }
    }
    EXPECT_LT(Difference(most, text), Difference(most, ground));
    EXPECT_GE(Difference(most, ground), Difference(text, ground) * 6 / 10) << "faint against the ground";
  }
}

TEST_P(RenderWithPaletteTest, GroupLineStopsAtTheMasterBoxCaption) {
  // The group box's top line, in the window's pixels, where the master box stands across it.
  QWidget* group = window->frameMarks;
  const QRect line = PixelsInWindow(group, ratio);
  const int lineBottom = qCeil((FrameOf(group).top() + group->y() + 1) * ratio) - 1;
  const QRect master = window->chkM->geometry();
  const QRect caption = DrawnInk(window->chkM, Grab(window->chkM).rect()).translated(qRound(master.left() * ratio),
                                                                                     qRound(master.top() * ratio));
  ASSERT_FALSE(caption.isEmpty());
  ASSERT_GE(line.top(), qFloor(master.top() * ratio));
  ASSERT_LE(lineBottom, qCeil((master.bottom() + 1) * ratio) - 1) << "the line passes below the master box";
  const QImage shown = Grab(window.get());
  group->hide();
  const QImage bare = Grab(window.get());
  group->show();
  // Where the line shows: the columns whose line rows differ from the window without the group.
  auto lineAt = [&](int x) {
    for (int y = line.top(); y <= lineBottom; ++y) {
      if (shown.pixel(x, y) != bare.pixel(x, y)) return true;
    }
    return false;
  };
  auto columns = [&](int from, int to) {
    int with = 0;
    for (int x = from; x <= to; ++x) with += lineAt(x) ? 1 : 0;
    return with;
  };
  const int square = qFloor(master.left() * ratio);
  // From the group's corner to the square, none behind the square and the caption, and from a
  // few pixels past the caption on.
  const int before = square - qCeil(2 * ratio) - (line.left() + qCeil(2 * ratio));
  EXPECT_EQ(columns(line.left() + qCeil(2 * ratio), square - qCeil(2 * ratio) - 1), before) << "no line before the box";
  EXPECT_EQ(columns(square, caption.right() + qFloor(ratio)), 0) << "the line runs behind the caption";
  const int after = caption.right() + qCeil(5 * ratio);
  EXPECT_EQ(columns(after, line.right() - qCeil(4 * ratio)), line.right() - qCeil(4 * ratio) - after + 1)
      << "the line does not go on after the caption";
}

// The group box's top line runs 4 pixels below the group's top, where the layout puts the
// master box's caption across it: found in the window's pixels, in a column between the
// group's left edge and the master box, not where the style says the frame is.
TEST_P(RenderWithPaletteTest, GroupLineRunsFourPixelsBelowTheGroupsTop) {
  QWidget* group = window->frameMarks;
  const QImage shown = Grab(window.get());
  group->hide();
  const QImage bare = Grab(window.get());
  group->show();
  const int x = qFloor((group->x() + window->chkM->x()) * ratio / 2);
  int lineTop = -1;
  for (int y = qFloor(group->y() * ratio); y < qCeil(group->geometry().bottom() * ratio) && lineTop < 0; ++y) {
    if (shown.pixel(x, y) != bare.pixel(x, y)) lineTop = y;
  }
  // The line is filled from half a pixel above its place (see the frame's drawing).
  const qreal line = group->y() + 4;
  EXPECT_GE(lineTop, qFloor((line - 0.5) * ratio));
  EXPECT_LE(lineTop, qCeil(line * ratio)) << "the group's top is at " << qFloor(group->y() * ratio);
}

TEST_P(RenderWithPaletteTest, EveryFrameIsWholeInItsWindow) {
  frmAbout* about = window->LoadAboutBox();
  about->show();
  QApplication::processEvents();
  std::vector<QWidget*> framed = {window->txtResult, window->frameMarks};
  // With a dark palette Fusion's own outlines, darker than the window, are faint by design;
  // the plain frames above are the window's own.
  if (GetParam() == Look::kLight) {
    framed.insert(framed.end(), {window->txtLength, Spin()->UpButton(), Spin()->DownButton(), window->cmdCreate,
                                 window->cmdCopy, window->cmdSave, window->cmdExit, window->cmdAbout, about->cmdOK});
  }
  const QImage windowImage = Grab(window.get());
  const QImage aboutImage = Grab(about);
  for (QWidget* w : framed) {
    SCOPED_TRACE(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " " +
                 std::to_string(w->y()));
    const QImage& image = w->window() == about ? aboutImage : windowImage;
    const QRect px = PixelsInWindow(w, ratio);
    ASSERT_TRUE(image.rect().contains(px));
    const QRgb ground = w->window()->palette().color(QPalette::Window).rgb();
    const int depth = qCeil(2 * ratio);
    const QRgb inside = Ground(image, px.adjusted(depth, depth, -depth, -depth));
    for (const auto& [edge, name] : {std::pair{Qt::TopEdge, "top"}, std::pair{Qt::RightEdge, "right"},
                                     std::pair{Qt::BottomEdge, "bottom"}, std::pair{Qt::LeftEdge, "left"}}) {
      EXPECT_EQ(PlacesWithoutFrame(image, px, edge, ground, inside, ratio), 0) << "gaps in the " << name << " edge";
    }
  }
}

TEST_P(RenderWithPaletteTest, EveryPlaceToFillInShowsItsEdges) {
  // The length box and every check box's square, in the window's device pixels: each stands
  // out from the window on all four sides, also where the window and the boxes are both black.
  std::vector<std::pair<std::string, QRect>> places = {{"length box", PixelsInWindow(window->txtLength, ratio)}};
  std::vector<QCheckBox*> boxes = {window->chkU, window->chkL, window->chkN, window->chkM};
  for (SwitchCheckBox* b : window->chkMD) boxes.push_back(b);
  for (QCheckBox* check : boxes) {
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect square = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    // A pixel wider on each side: where the box's place in the window falls between pixels its
    // square's edges may round to the pixel beyond.
    places.emplace_back(check->objectName().toStdString() + " " + check->text().toStdString(),
                        InPixels(square.translated(check->mapTo(window.get(), QPoint(0, 0))), ratio)
                            .adjusted(-1, -1, 1, 1));
  }
  const QImage image = Grab(window.get());
  const QRgb ground = window->palette().color(QPalette::Window).rgb();
  // The boxes' fill (a partly checked square holds a mark as large as most of it).
  const QRgb inside = window->palette().color(QPalette::Base).rgb();
  for (const auto& [name, px] : places) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(image.rect().contains(px));
    for (Qt::Edge edge : {Qt::TopEdge, Qt::RightEdge, Qt::BottomEdge, Qt::LeftEdge}) {
      EXPECT_EQ(PlacesWithoutFrame(image, px, edge, ground, inside, ratio), 0) << "gaps in edge " << edge;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, RenderWithPaletteTest,
                         ::testing::Values(Look::kLight, Look::kDark, Look::kWhiteOnBlack),
                         [](const ::testing::TestParamInfo<Look>& look) {
                           return look.param == Look::kLight  ? "light"
                                  : look.param == Look::kDark ? "dark"
                                                              : "whiteonblack";
                         });

TEST_F(RenderTest, AboutBoxPictureIsTheIconDrawnAtTheBoxSize) {
  frmAbout* about = window->LoadAboutBox();
  about->show();
  const QPixmap picture = about->picIcon->pixmap();
  EXPECT_EQ(about->picIcon->size(), QSize(Px(540), Px(540)));
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(Px(540), Px(540)));
  EXPECT_EQ(picture.size(), QSize(qRound(Px(540) * ratio), qRound(Px(540) * ratio))) << "drawn for the screen's pixels";
}

}  // namespace
}  // namespace glyphmint::test

// The font set and the scale are the platform's before the application starts: the font
// set's fontconfig file, which names its fonts and no other of the machine, and Qt's scale.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg = argv[i];
    if (arg.startsWith("--fonts=")) {
      glyphmint::test::fontSetName = arg.mid(8);
      qputenv("FONTCONFIG_FILE", GLYPHMINT_TEST_FONTS_DIR "/" + glyphmint::test::fontSetName + ".conf");
    } else if (arg.startsWith("--scale=")) {
      qputenv("QT_SCALE_FACTOR", arg.mid(8));
    }
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const glyphmint::test::TestProcessFolder own(argv[0]);
  if (!own.isValid()) return 1;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
