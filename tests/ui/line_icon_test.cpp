// The theme's line icons: SVG path data read into painter paths (every command, relative
// forms, arcs, and data broken part way), and the icon item painting its outline, filled or
// not, centred at its size.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/theme/line_icon.h"
#include "app/theme/svg_path.h"

namespace zanvi {
namespace {

std::vector<QPointF> points(const QPainterPath& path) {
  std::vector<QPointF> result;
  for (int i = 0; i < path.elementCount(); ++i) {
    result.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
  }
  return result;
}

bool near(const QRectF& a, const QRectF& b, qreal tolerance = 0.05) {
  return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance &&
         std::abs(a.right() - b.right()) < tolerance &&
         std::abs(a.bottom() - b.bottom()) < tolerance;
}

TEST(SvgPath, RelativeCommandsDrawWhatTheirAbsoluteFormsDraw) {
  struct Case {
    const char16_t* absolute;
    const char16_t* relative;
  };
  const Case cases[] = {
      {u"M12 3 L21 11 L19 11 Z", u"m12 3 l9 8 l-2 0 z"},
      {u"M2 2 H10 V10 H2 Z", u"M2 2 h8 v8 h-8 z"},
      {u"M0 0 C0 10 10 10 10 0 S20 -10 20 0", u"m0 0 c0 10 10 10 10 0 s10 -10 10 0"},
      {u"M0 0 Q5 10 10 0 T20 0", u"m0 0 q5 10 10 0 t10 0"},
      // A moveto's extra pairs are linetos; after a close the point is the subpath's start.
      {u"M1 1 4 1 4 4 Z L9 9", u"m1 1 3 0 0 3 z l8 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.absolute).toStdString());
    const QPainterPath absolute = svgPath(QStringView(c.absolute));
    EXPECT_GT(absolute.elementCount(), 2);
    EXPECT_EQ(points(absolute), points(svgPath(QStringView(c.relative))));
  }
}

TEST(SvgPath, SmoothCurvesMirrorThePreviousControlPoint) {
  const QPainterPath path = svgPath(u"M0 0 C0 10 10 10 10 0 S20 -10 20 0");
  // Elements: move, then (control, control, end) per cubic.
  ASSERT_EQ(path.elementCount(), 7);
  EXPECT_EQ(QPointF(path.elementAt(4).x, path.elementAt(4).y), QPointF(10, -10));
  // Without a curve before it, an S starts its curve at the current point.
  const QPainterPath alone = svgPath(u"M0 0 S10 10 20 0");
  ASSERT_EQ(alone.elementCount(), 4);
  EXPECT_EQ(QPointF(alone.elementAt(1).x, alone.elementAt(1).y), QPointF(0, 0));
}

TEST(SvgPath, ArcsFollowTheirFlagsAndReachTheirEnd) {
  // Nearly a full circle of radius 9 around (12, 12), as the icons draw their rings.
  EXPECT_TRUE(near(svgPath(u"M12 3 A9 9 0 1 0 12.01 3 Z").boundingRect(), QRectF(3, 3, 18, 18)));
  // Half circles from (0, 0) to (10, 0): the sweep flag picks the side (y grows downwards).
  EXPECT_TRUE(near(svgPath(u"M0 0 A5 5 0 0 1 10 0").boundingRect(), QRectF(0, -5, 10, 5)));
  EXPECT_TRUE(near(svgPath(u"M0 0 A5 5 0 0 0 10 0").boundingRect(), QRectF(0, 0, 10, 5)));
  // Radii too small to span the ends grow until they do; flags may run into the numbers.
  EXPECT_TRUE(near(svgPath(u"M0 0 a1 1 0 0110 0").boundingRect(), QRectF(0, -5, 10, 5)));
  // A rotated ellipse still ends where it is told to.
  const QPainterPath rotated = svgPath(u"M0 0 A8 4 30 1 1 6 6");
  EXPECT_NEAR(rotated.currentPosition().x(), 6, 1e-9);
  EXPECT_NEAR(rotated.currentPosition().y(), 6, 1e-9);
  // Zero radii draw a straight line.
  EXPECT_EQ(points(svgPath(u"M0 0 A0 5 0 0 1 10 0")),
            (std::vector<QPointF>{QPointF(0, 0), QPointF(10, 0)}));
}

TEST(SvgPath, NumbersInEveryWrittenForm) {
  EXPECT_EQ(points(svgPath(u"M1e1,2L-3.5.5 L+2-1")),
            (std::vector<QPointF>{QPointF(10, 2), QPointF(-3.5, 0.5), QPointF(2, -1)}));
}

TEST(SvgPath, BrokenDataDrawsUpToTheFault) {
  struct Case {
    const char16_t* data;
    int elements;
  };
  const Case cases[] = {
      {u"", 0},
      {u"M0 0 L10 10 L5", 2},        // a pair cut short
      {u"M0 0 L10 10 X 5 5", 2},     // an unknown command
      {u"M0 0 L10 10 ? 5 5", 2},     // neither a command nor a number
      {u"M0 0 A5 5 0 2 1 10 0", 1},  // a flag that is neither 0 nor 1
      {u"M0 0 Lnan 3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.data).toStdString());
    EXPECT_EQ(svgPath(QStringView(c.data)).elementCount(), c.elements);
  }
}

class LineIconTest : public ::testing::Test {
 protected:
  QImage painted(qreal side) {
    QImage image{int(side), int(side), QImage::Format_ARGB32_Premultiplied};
    image.fill(Qt::transparent);
    icon.setSize(QSizeF(side, side));
    QPainter painter(&image);
    icon.paint(&painter);
    return image;
  }

  LineIcon icon;
};

TEST_F(LineIconTest, DrawsItsOutlineAndFillsItOnlyWhenAsked) {
  icon.setName(QStringLiteral("home"));
  icon.setIconSize(24);
  icon.setColor(QColor(255, 0, 0));
  // On the left wall (x = 5) and inside the house (7, 13), far outside it (1, 22).
  QImage outline = painted(24);
  EXPECT_GT(qAlpha(outline.pixel(5, 16)), 128);
  EXPECT_EQ(qRed(outline.pixel(5, 16)), qAlpha(outline.pixel(5, 16)));
  EXPECT_EQ(qAlpha(outline.pixel(7, 13)), 0);
  EXPECT_EQ(qAlpha(outline.pixel(1, 22)), 0);
  icon.setFilled(true);
  QImage filled = painted(24);
  EXPECT_EQ(qAlpha(filled.pixel(7, 13)), 255);
  EXPECT_EQ(qAlpha(filled.pixel(1, 22)), 0);
}

TEST_F(LineIconTest, ScalesTheGridToItsSizeAndCentresIt) {
  icon.setName(QStringLiteral("home"));
  icon.setFilled(true);
  icon.setIconSize(12);
  EXPECT_EQ(icon.implicitWidth(), 12);
  EXPECT_EQ(icon.implicitHeight(), 12);
  // Half size in a 24-unit item: the house's inside (7, 13) lands at (3.5, 6.5) + 6.
  QImage image = painted(24);
  EXPECT_EQ(qAlpha(image.pixel(10, 13)), 255);
  EXPECT_EQ(qAlpha(image.pixel(3, 6)), 0);
}

TEST_F(LineIconTest, AnUnknownNameDrawsNothing) {
  icon.setName(QStringLiteral("no-such-icon"));
  EXPECT_TRUE(LineIcon::outline(icon.name()).isEmpty());
  const QImage image = painted(24);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
    }
  }
}

}  // namespace
}  // namespace zanvi
