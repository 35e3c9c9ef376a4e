#include "ui/AppIcon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QSize>

#include <algorithm>
#include <array>

namespace glyphmint {
namespace {

// The classic 16-colour palette.
constexpr std::array<QRgb, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
    0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};

QImage IconImage(int side) {
  return AppIcon().pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(AppIconTest, HoldsExactlyTheSixteenAndThirtyTwoPixelImages) {
  const QList<QSize> sizes = AppIcon().availableSizes();
  EXPECT_THAT(sizes, ::testing::UnorderedElementsAre(QSize(16, 16), QSize(32, 32)));
}

// Every size but the drawn two comes from the scalable image, drawn at that size: the key
// with its black outline, not the 32-pixel image blown up.
TEST(AppIconTest, OtherSizesAreDrawnFromTheScalableImage) {
  for (const int side : {20, 36, 45, 54, 72, 128}) {
    SCOPED_TRACE(side);
    const QImage image = IconImage(side);
    ASSERT_EQ(image.size(), QSize(side, side));
    QImageReader reader(":/icons/glyphmint.svg");
    reader.setScaledSize(QSize(side, side));
    const QImage scalable = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(scalable.isNull()) << "Qt's SVG image plugin (libqt6svg6) is missing";
    EXPECT_EQ(image, scalable);
    const QImage blownUp = IconImage(32).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_NE(image, blownUp);
    // Qt's renderer draws all of it (it knows no clip paths or patterns): the outline is there.
    int black = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) black += qAlpha(image.pixel(x, y)) > 200 && qGray(image.pixel(x, y)) < 80;
    }
    EXPECT_GT(black, side * side / 40);
  }
}

class AppIconImageTest : public ::testing::TestWithParam<int> {};

// Each size is served as drawn, in the 16-colour look: every pixel is either fully
// transparent or fully opaque in a palette colour (a smoothly scaled image fails here), the
// ground is transparent, and the key covers a fair part of the square.
TEST_P(AppIconImageTest, IsPaletteArtOnATransparentGround) {
  const int side = GetParam();
  const QImage image = IconImage(side);
  ASSERT_EQ(image.size(), QSize(side, side));

  int opaque = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const QRgb px = image.pixel(x, y);
      if (qAlpha(px) == 0) continue;
      ASSERT_EQ(qAlpha(px), 255) << "partly transparent pixel at " << x << "," << y;
      ASSERT_NE(std::find(kPalette.begin(), kPalette.end(), px & 0xffffff), kPalette.end())
          << "colour " << QColor(px).name().toStdString() << " at " << x << "," << y;
      ++opaque;
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}}) {
    EXPECT_EQ(qAlpha(image.pixel(x, y)), 0) << "corner " << x << "," << y;
  }
  const double share = double(opaque) / (side * side);
  EXPECT_GT(share, 0.25);
  EXPECT_LT(share, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppIconImageTest, ::testing::Values(16, 32));

TEST(AppIconTest, LargeImageIsNotTheSmallOneEnlarged) {
  const QImage small = IconImage(16);
  const QImage large = IconImage(32);
  ASSERT_EQ(small.size(), QSize(16, 16));
  ASSERT_EQ(large.size(), QSize(32, 32));
  int differing = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) differing += large.pixel(x, y) != small.pixel(x / 2, y / 2);
  }
  EXPECT_GT(differing, 32 * 32 / 10);
}

}  // namespace
}  // namespace glyphmint
