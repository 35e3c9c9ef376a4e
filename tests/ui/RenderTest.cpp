// The main window and the about box as drawn, looked at pixel by pixel, with the fonts of one
// font set at one scale, given on the command line (render_tests --fonts=noto --scale=1.5).
// CTest runs these tests for every set at every scale.
#include <QAbstractButton>
#include <QCheckBox>
#include <fontconfig/fontconfig.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QTextLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "support/Contrast.h"
#include "support/TestProcessFolder.h"
#include "UiFixture.h"
#include "ui/AboutBox.h"
#include "ui/InkLayout.h"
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
// This run's locale (--locale=ja_JP.UTF-8), and whether neither the machine nor the build has it.
QByteArray localeName;
bool localeMissing = false;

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
    if (localeMissing) {
      GTEST_SKIP() << "no locale " << localeName.toStdString()
                   << ": the machine has none and localedef could not make it (glibc's locale sources missing?)";
    }
    MainWindowFixture::SetUp();
    ratio = window->devicePixelRatioF();
    FocusOn(window->chkU);  // no caret and no selection in the text boxes
  }

  void TearDown() override {
    if (window != nullptr) MainWindowFixture::TearDown();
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

QString FileNameIn(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return {};
  return QFileInfo(QString::fromUtf8(reinterpret_cast<const char*>(file))).fileName();
}

FcPattern* FamilyPattern(const QString& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  return pattern;
}

// The file names of the fonts that fontconfig lists for the family, under any of its names.
std::set<QString> FilesOfFamily(const QString& family) {
  std::set<QString> files;
  FcPattern* pattern = FamilyPattern(family);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) files.insert(FileNameIn(fonts->fonts[i]));
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return files;
}

// The file of an installed face: fontconfig's best match for its family and style names.
QString FileOf(const QRawFont& face) {
  FcPattern* pattern = FamilyPattern(face.familyName());
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(face.styleName().toUtf8().constData()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  const QString file = match != nullptr ? FileNameIn(match) : QString();
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// The font files that the glyphs of a text come from when it is laid out in the font, fallbacks
// included: the faces' own files, whatever names the locale gives their families.
std::set<QString> FilesDrawing(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::set<QString> files;
  for (const QGlyphRun& run : layout.glyphRuns()) files.insert(FileOf(run.rawFont()));
  return files;
}

TEST_F(RenderTest, RunsWithTheFontsOfItsSet) {
  const FontSet set = ExpectedFontSet();
  ASSERT_TRUE(set.ipa || set.noto) << "no font set given (--fonts=ipa, noto or both)";
  ASSERT_EQ(!FilesOfFamily("IPAPGothic").empty(), set.ipa) << "FONTCONFIG_FILE does not hold this set's fonts";
  ASSERT_EQ(!FilesOfFamily("Noto Sans CJK JP").empty(), set.noto) << "FONTCONFIG_FILE does not hold this set's fonts";
  // Under a Japanese locale the database lists IPA's families by their Japanese names.
  if (set.ipa) {
    EXPECT_EQ(QFontDatabase::families().contains("IPA Pゴシック"), localeName.startsWith("ja_JP"))
        << "the locale " << localeName.toStdString() << " is not in force";
  }
}

TEST_F(RenderTest, EveryTextIsDrawnFromTheFilesOfItsFaces) {
  const FontSet set = ExpectedFontSet();
  // The proportional Gothic for the window and the length box, IPA's where it is installed;
  // for the result box IPA's fixed-pitch Gothic, else DejaVu Sans Mono; DejaVu Sans for the
  // four marks that the Gothic faces draw too small.
  const std::set<QString> proportional = {set.ipa ? "ipagp.ttf" : "NotoSansCJK-Regular.ttc"};
  const std::set<QString> fixed = {set.ipa ? "ipag.ttf" : "DejaVuSansMono.ttf"};
  const std::set<QString> marks = {"DejaVuSans.ttf"};
  std::vector<std::pair<QWidget*, std::set<QString>>> rows;
  for (QWidget* w : Captioned()) rows.emplace_back(w, proportional);
  for (int i : {25, 27, 29, 31}) rows[static_cast<std::size_t>(11 + i)].second = marks;
  window->txtLength->setText("12");
  window->txtResult->SetText("Ab3$xyZ9|0O_~");
  rows.emplace_back(window->txtLength, proportional);
  rows.emplace_back(window->txtResult, fixed);
  for (const auto& [w, files] : rows) {
    const QString text = qobject_cast<QLineEdit*>(w) != nullptr ? qobject_cast<QLineEdit*>(w)->text()
                         : qobject_cast<ResultBox*>(w) != nullptr ? window->txtResult->toPlainText()
                                                                  : TextOf(w).remove(u'&');
    SCOPED_TRACE(w->objectName().toStdString() + " " + text.toStdString());
    std::set<QString> drawn = FilesDrawing(w->font(), InFormsOfTheFace(w->font(), text));
    std::string names;
    for (const QString& f : drawn) names += f.toStdString() + " ";
    EXPECT_EQ(drawn, files) << "drawn from " << names;
  }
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
// window's ground and the control's inside, with at least the given contrast against the ground.
int PlacesWithoutFrame(const QImage& image, const QRect& px, Qt::Edge edge, QRgb ground, QRgb inside,
                       qreal ratio, double contrast = 1) {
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
      // The outermost pixel that stands out is the edge: it has the contrast, or none has.
      if (framed && Contrast(pixel, ground) < contrast) {
        framed = false;
        break;
      }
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

TEST_F(RenderTest, ResultBoxShowsItsSelectionOnlyWhileItHasTheFocus) {
  ResultBox* result = window->txtResult;
  auto highlighted = [&] {
    const QImage image = Grab(result);
    int pixels = 0;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QRgb highlight = result->palette().color(group, QPalette::Highlight).rgb();
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) pixels += Difference(image.pixel(x, y), highlight) <= 8 ? 1 : 0;
      }
    }
    return pixels;
  };
  for (QWidget* other : std::initializer_list<QWidget*>{window->cmdCopy, window->chkMD[0], window->txtLength}) {
    SCOPED_TRACE(other->objectName().toStdString());
    FocusOn(result);
    EXPECT_EQ(result->textCursor().selectedText(), result->Text()) << "not selected whole on focus";
    EXPECT_GT(highlighted(), 0) << "no selection shows with the focus";
    FocusOn(other);
    EXPECT_EQ(highlighted(), 0) << "the selection shows without the focus";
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

// A desktop's palette: the light one of the style, a dark one as dark desktop themes have, the
// palettes of qt6ct's dark scheme ("darker") and of Adwaita's dark style, or a high-contrast
// one, white on black, or black on white with a highlight of the window's own colour.
enum class Look { kLight, kDark, kQt6ctDark, kAdwaitaDark, kWhiteOnBlack, kBlackOnWhite };

QPalette DesktopPalette(Look look) {
  if (look == Look::kLight) return QApplication::style()->standardPalette();
  if (look == Look::kQt6ctDark || look == Look::kAdwaitaDark) {
    const bool qt6ct = look == Look::kQt6ctDark;
    QPalette palette(qt6ct ? QColor(0xffffff) : QColor(0xeeeeec), qt6ct ? QColor(0x424245) : QColor(0x373737),
                     qt6ct ? QColor(0x979797) : QColor(0x515151), qt6ct ? QColor(0x302f2e) : QColor(0x1e1e1e),
                     qt6ct ? QColor(0x4a4947) : QColor(0x2a2a2a), qt6ct ? QColor(0xffffff) : QColor(0xeeeeec),
                     QColor(0xffffff), qt6ct ? QColor(0x3d3d3d) : QColor(0x2d2d2d),
                     qt6ct ? QColor(0x222020) : QColor(0x353535));
    palette.setColor(QPalette::Midlight, qt6ct ? QColor(0x5e5c5b) : QColor(0x444444));
    palette.setColor(QPalette::ButtonText, qt6ct ? QColor(0xffffff) : QColor(0xeeeeec));
    palette.setColor(QPalette::Highlight, qt6ct ? QColor(0x12608a) : QColor(0x15539e));
    palette.setColor(QPalette::HighlightedText, qt6ct ? QColor(0xf9f9f9) : QColor(0xffffff));
    return palette;
  }
  if (look == Look::kBlackOnWhite) {
    QPalette palette(Qt::black, Qt::white, Qt::white, Qt::black, Qt::black, Qt::black, Qt::black, Qt::white,
                     Qt::white);
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
  }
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
  *os << (look == Look::kLight         ? "light"
          : look == Look::kDark        ? "dark"
          : look == Look::kQt6ctDark   ? "qt6ct dark"
          : look == Look::kAdwaitaDark ? "Adwaita dark"
          : look == Look::kWhiteOnBlack ? "white on black"
                                        : "black on white");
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
      // The window's own frames stand 3:1 against the window; Fusion's outlines only show.
      const bool own = w == window->txtResult || w == window->frameMarks;
      EXPECT_EQ(PlacesWithoutFrame(image, px, edge, ground, inside, ratio, own ? 3.0 : 1.0), 0)
          << "gaps in the " << name << " edge";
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
      EXPECT_EQ(PlacesWithoutFrame(image, px, edge, ground, inside, ratio, 3.0), 0) << "gaps in edge " << edge;
    }
  }
}

// The focus shown on a control: the pixels of its place in its window that stand at least 3:1
// against the window once it has the focus, where they changed when it took the focus or were
// such already (a frame over the caption's ink in the ink's colour). Its ring is the outermost
// rectangle within the changed ones' bounding box whose four sides are made of them along their
// middle, most of it changed (a style may also change an outline around it that is not whole at
// 3:1), with the least contrast of its pixels.
struct FocusRing {
  QRect box;
  double contrast = 21;
};

FocusRing FocusShownOn(const QImage& before, const QImage& after, const QRect& place, QRgb ground) {
  std::set<std::pair<int, int>> shown;
  int changed = 0;
  QRect box;
  for (int y = place.top(); y <= place.bottom(); ++y) {
    for (int x = place.left(); x <= place.right(); ++x) {
      const QRgb pixel = after.pixel(x, y);
      if (Contrast(pixel, ground) < 3) continue;
      shown.insert({x, y});
      if (pixel != before.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  auto count = [&](int x, int y) {
    if (after.pixel(x, y) != before.pixel(x, y)) ++changed;
  };
  // Whether a side, from one end to the other, is made of shown pixels along its middle.
  auto whole = [&](QPoint from, QPoint to) {
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    const int length = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = length / 5; i <= length - length / 5; ++i) {
      const QPoint p = from + step * i;
      if (shown.count({p.x(), p.y()}) == 0) return false;
    }
    return true;
  };
  while (box.width() >= 4 && box.height() >= 4) {
    const bool top = whole(box.topLeft(), box.topRight());
    const bool bottom = whole(box.bottomLeft(), box.bottomRight());
    const bool left = whole(box.topLeft(), box.bottomLeft());
    const bool right = whole(box.topRight(), box.bottomRight());
    if (top && bottom && left && right) {
      FocusRing ring{box};
      for (int x = box.left(); x <= box.right(); ++x) {
        for (int y : {box.top(), box.bottom()}) {
          count(x, y);
          if (shown.count({x, y}) != 0) ring.contrast = std::min(ring.contrast, Contrast(after.pixel(x, y), ground));
        }
      }
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x : {box.left(), box.right()}) {
          count(x, y);
          if (shown.count({x, y}) != 0) ring.contrast = std::min(ring.contrast, Contrast(after.pixel(x, y), ground));
        }
      }
      if (changed * 2 < 2 * (box.width() + box.height())) return {};
      return ring;
    }
    box.adjust(left ? 0 : 1, top ? 0 : 1, right ? 0 : -1, bottom ? 0 : -1);
  }
  return {};
}

TEST_P(RenderWithPaletteTest, FocusShowsAtThreeToOneAgainstTheWindow) {
  std::vector<QWidget*> controls = {window->chkU,      window->chkL,      window->chkN,      window->chkM,
                                    window->txtLength, window->txtResult, window->cmdCreate, window->cmdCopy,
                                    window->cmdSave,   window->cmdExit,   window->cmdAbout};
  for (SwitchCheckBox* b : window->chkMD) controls.push_back(b);
  frmAbout* about = window->LoadAboutBox();
  controls.insert(controls.end(), {about->cmdOK, about->picIcon});
  for (QWidget* w : controls) {
    SCOPED_TRACE(w->objectName().toStdString());
    ASSERT_NE(w->focusPolicy() & Qt::TabFocus, 0) << "takes no focus";
    QWidget* top = w->window();
    if (top == about) {
      about->show();
      about->activateWindow();
      QApplication::processEvents();
    } else {
      about->hide();
      window->activateWindow();
      QApplication::processEvents();
    }
    // Away to another control of its window, and back.
    QWidget* other = w == window->chkU ? static_cast<QWidget*>(window->cmdAbout)
                     : top == about   ? (w == about->cmdOK ? static_cast<QWidget*>(about->picIcon) : static_cast<QWidget*>(about->cmdOK))
                                      : static_cast<QWidget*>(window->chkU);
    FocusOn(other);
    const QImage before = Grab(top);
    FocusOn(w);
    const QImage after = Grab(top);
    // A pixel wider on each side: where the control's place falls between pixels its edges may
    // round to the pixel beyond.
    const QRect place =
        InPixels(QRect(w->mapTo(top, QPoint(0, 0)), w->size()), ratio).adjusted(-1, -1, 1, 1) & after.rect();
    const FocusRing ring = FocusShownOn(before, after, place, top->palette().color(QPalette::Window).rgb());
    EXPECT_FALSE(ring.box.isEmpty()) << "no whole frame at 3:1 shows the focus";
    EXPECT_GE(ring.contrast, 3.0);
    // A button's frame lies on its face, which a dark theme draws lighter than the window: it
    // stands 3:1 against the face inside it, along the middle of each side. (Outside it Fusion
    // draws its own outline of a focused button.)
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(button);
      const QRectF frame = QRectF(button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, button))
                               .translated(button->mapTo(top, QPoint(0, 0)));
      // Each side's pixels run from half a pixel outside the rectangle to one inside it.
      const int midLeft = qFloor((frame.left() + 0.25) * ratio);
      const int innerLeft = qCeil((frame.left() + 1) * ratio);
      const int midTop = qFloor((frame.top() + 0.25) * ratio);
      const int innerTop = qCeil((frame.top() + 1) * ratio);
      const int innerRight = qFloor((frame.right() - 1) * ratio) - 1;
      const int midRight = qFloor((frame.right() - 0.25) * ratio);
      const int innerBottom = qFloor((frame.bottom() - 1) * ratio) - 1;
      const int midBottom = qFloor((frame.bottom() - 0.25) * ratio);
      double least = 21;
      for (int x = qRound(frame.center().x() * ratio) - 3; x <= qRound(frame.center().x() * ratio) + 3; ++x) {
        for (const auto& [line, beside] : {std::pair{midTop, innerTop}, std::pair{midBottom, innerBottom}}) {
          least = std::min(least, Contrast(after.pixel(x, line), after.pixel(x, beside)));
        }
      }
      for (int y = qRound(frame.center().y() * ratio) - 2; y <= qRound(frame.center().y() * ratio) + 2; ++y) {
        for (const auto& [line, beside] : {std::pair{midLeft, innerLeft}, std::pair{midRight, innerRight}}) {
          least = std::min(least, Contrast(after.pixel(line, y), after.pixel(beside, y)));
        }
      }
      EXPECT_GE(least, 3.0) << "the frame fades into the button's face";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, RenderWithPaletteTest,
                         ::testing::Values(Look::kLight, Look::kDark, Look::kQt6ctDark, Look::kAdwaitaDark,
                                           Look::kWhiteOnBlack, Look::kBlackOnWhite),
                         [](const ::testing::TestParamInfo<Look>& look) {
                           return look.param == Look::kLight         ? "light"
                                  : look.param == Look::kDark        ? "dark"
                                  : look.param == Look::kQt6ctDark   ? "qt6ctdark"
                                  : look.param == Look::kAdwaitaDark ? "adwaitadark"
                                  : look.param == Look::kWhiteOnBlack ? "whiteonblack"
                                                                      : "blackonwhite";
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

// The font set, the scale and the locale are the platform's before the application starts:
// the font set's fontconfig file, which names its fonts and no other of the machine, Qt's scale
// and the locale, whose language decides the names under which the fonts' families are listed.
// A locale that the machine lacks is looked for among those the build made (LOCPATH).
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg = argv[i];
    if (arg.startsWith("--fonts=")) {
      glyphmint::test::fontSetName = arg.mid(8);
      qputenv("FONTCONFIG_FILE", GLYPHMINT_TEST_FONTS_DIR "/" + glyphmint::test::fontSetName + ".conf");
    } else if (arg.startsWith("--scale=")) {
      qputenv("QT_SCALE_FACTOR", arg.mid(8));
    } else if (arg.startsWith("--locale=")) {
      glyphmint::test::localeName = arg.mid(9);
      qunsetenv("LC_ALL");
      qunsetenv("LANGUAGE");
      qputenv("LANG", glyphmint::test::localeName);
      if (std::setlocale(LC_ALL, "") == nullptr) {
        qputenv("LOCPATH", GLYPHMINT_TEST_LOCALES_DIR);
        glyphmint::test::localeMissing = std::setlocale(LC_ALL, "") == nullptr;
      }
    }
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const glyphmint::test::TestProcessFolder own(argv[0]);
  if (!own.isValid()) return 1;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
