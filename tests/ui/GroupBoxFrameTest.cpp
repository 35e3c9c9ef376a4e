// The window's style draws a group box's frame as Fusion does, from the same image.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "ui/WindowLook.h"

namespace glyphmint {
namespace {

QImage Drawn(QStyle* style, bool checkable, const QString& title) {
  QGroupBox box(title);
  box.setCheckable(checkable);
  box.setStyle(style);
  box.resize(225, 178);
  QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  box.render(&image);
  return image;
}

TEST(GroupBoxFrame, IsDrawnAsFusionDrawsIt) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_NE(fusion, nullptr);
  // Untitled as the mark switches' frame; titled ones (whose captions the window's style
  // places by itself) compared below the title's room.
  EXPECT_EQ(Drawn(WindowStyle(), false, {}), Drawn(fusion.get(), false, {}));
  for (const bool checkable : {false, true}) {
    const QImage own = Drawn(WindowStyle(), checkable, QStringLiteral("Frame"));
    const QImage theirs = Drawn(fusion.get(), checkable, QStringLiteral("Frame"));
    EXPECT_EQ(own.copy(0, 30, own.width(), own.height() - 30), theirs.copy(0, 30, theirs.width(), theirs.height() - 30))
        << "checkable " << checkable;
  }
}

}  // namespace
}  // namespace glyphmint
