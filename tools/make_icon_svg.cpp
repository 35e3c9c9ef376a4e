// Writes the scalable icon, data/icons/hicolor/scalable/apps/glyphmint.svg:
//   build/tools/make_icon_svg > data/icons/hicolor/scalable/apps/glyphmint.svg
// The key is drawn on the 32 x 32 grid of the pixel icons, in the same four greys: a black
// outline one cell wide, a white edge along its upper left, a dark grey edge along its lower
// right, light grey inside, over a shadow dithered two cells down and to the right. The
// shapes are worked out here (as unions, differences and intersections) and written as plain
// filled paths, which every SVG renderer draws alike; Qt's own (SVG Tiny) knows no clip
// paths or patterns.
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <cstdio>
#include <string>

namespace {

// The geometry is worked out at this many times the grid, so that curves are flattened into
// segments far below a cell's size.
constexpr double kScale = 16.0;

QPainterPath Grid(const QPainterPath& path) { return QTransform::fromScale(kScale, kScale).map(path); }

QPainterPath Moved(const QPainterPath& path, double cells) { return path.translated(cells * kScale, cells * kScale); }

// The key's body: the shaft with its bit and two notches, the collar, and the ring with its hole.
QPainterPath Body() {
  QPainterPath shaft;
  shaft.addPolygon(QPolygonF({{2, 13}, {16, 13}, {16, 16}, {9, 16}, {9, 21}, {8, 21}, {8, 23}, {6, 23}, {6, 19},
                              {4, 19}, {4, 23}, {2, 23}, {2, 13}}));
  QPainterPath collar;
  collar.addRect(10, 11, 2, 7);
  QPainterPath ring;
  ring.addEllipse(QPointF(21.5, 14.5), 7.5, 7.5);
  QPainterPath hole;
  hole.addEllipse(QPointF(21.5, 14.5), 2.5, 2.5);
  return Grid(shaft).united(Grid(collar)).united(Grid(ring).subtracted(Grid(hole)));
}

// The body with its outline: a stroke two cells wide along every edge, half of it outside.
QPainterPath Outlined(const QPainterPath& body) {
  QPainterPathStroker stroker;
  stroker.setWidth(2 * kScale);
  stroker.setJoinStyle(Qt::MiterJoin);
  return body.united(stroker.createStroke(body)).simplified();
}

// Every other cell of the grid, as in the old 16-colour dither.
QPainterPath Dither() {
  QPainterPath cells;
  for (int y = 0; y < 32; ++y) {
    for (int x = y % 2; x < 32; x += 2) cells.addRect(x * kScale, y * kScale, kScale, kScale);
  }
  return cells;
}

// A coordinate in cells, with at most three decimals and no trailing zeros.
std::string Cells(double scaled) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", scaled / kScale);
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string PathData(const QPainterPath& path) {
  std::string d;
  QPointF last(-1, -1);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (!e.isMoveTo() && QPointF(e) == last) continue;  // a point repeated adds nothing
    d += e.isMoveTo() ? (d.empty() ? "M" : "ZM") : "L";
    d += Cells(e.x) + " " + Cells(e.y);
    last = e;
  }
  return d.empty() ? d : d + "Z";
}

void Write(const char* comment, const char* colour, const QPainterPath& path) {
  std::printf("  <!-- %s -->\n  <path fill=\"%s\" fill-rule=\"evenodd\" d=\"%s\"/>\n", comment, colour,
              PathData(path.simplified()).c_str());
}

}  // namespace

int main() {
  const QPainterPath body = Body();
  const QPainterPath outlined = Outlined(body);
  const QPainterPath upLeft = Moved(body, -1);   // where the cell to the lower right is body
  const QPainterPath downRight = Moved(body, 1);  // where the cell to the upper left is body

  std::printf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Glyphmint's icon: a light-grey key on its side, ring to the right, bit hanging down at\n"
      "     the left end, over a dithered grey shadow. Drawn on the same 32 x 32 grid as the\n"
      "     pixel icons, in the same four greys. Written by tools/make_icon_svg.cpp. -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"128\" height=\"128\" "
      "viewBox=\"0 0 32 32\">\n"
      "  <title>Glyphmint</title>\n");
  Write("Shadow: the outlined key, two cells down and to the right, every other cell.", "#808080",
        Moved(outlined, 2).intersected(Dither()).subtracted(outlined));
  Write("Black outline.", "#000000", outlined.subtracted(body));
  Write("Dark grey along the lower-right edges.", "#808080", body.subtracted(upLeft));
  Write("White along the upper-left edges.", "#ffffff", body.intersected(upLeft).subtracted(downRight));
  Write("Light grey inside.", "#c0c0c0", body.intersected(upLeft).intersected(downRight));
  std::printf("</svg>\n");
  return 0;
}
