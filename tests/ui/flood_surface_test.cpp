// The home screen's ground, drawn for real offscreen: the tone at rest, immediate changes
// without animation, the flood growing from its origin on a manual animation clock, and the
// texture-drawn form (used with a graphics API) matching the painted one.

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/theme/flood_nodes.h"
#include "app/theme/flood_painting.h"
#include "app/theme/flood_surface.h"

namespace zanvi {
namespace {

class ManualAnimationDriver final : public QAnimationDriver {
 public:
  // Moves the clock in frame-sized ticks, letting queued animation starts run between them.
  void step(qint64 ms) {
    for (qint64 done = 0; done < ms; done += 16) {
      QCoreApplication::processEvents();
      now_ += std::min<qint64>(16, ms - done);
      advance();
    }
  }
  qint64 elapsed() const override { return now_; }

 private:
  qint64 now_ = 0;
};

enum class Hue { red, amber, green };

// Which tone a pixel shows: the three differ clearly in their red and green channels.
Hue hueOf(QRgb pixel) {
  const int r = qRed(pixel);
  const int g = qGreen(pixel);
  if (g > r) {
    return Hue::green;
  }
  return g * 3 > r ? Hue::amber : Hue::red;
}

class FloodSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    window.show();
    surface = new FloodSurface(window.contentItem());
    surface->setSize(QSizeF(400, 300));
  }

  QImage frame() { return window.grabWindow(); }

  QQuickWindow window;
  FloodSurface* surface = nullptr;
};

TEST_F(FloodSurfaceTest, RestsInItsToneAndChangesAtOnceWithoutAnimation) {
  QImage shown = frame();
  EXPECT_EQ(hueOf(shown.pixel(200, 150)), Hue::red);
  // The gradient runs from the dark top-left to the bright bottom-right.
  EXPECT_LT(qRed(shown.pixel(5, 5)), qRed(shown.pixel(395, 295)));

  for (const auto& [tone, hue] :
       {std::pair{Tone::Green, Hue::green}, std::pair{Tone::Amber, Hue::amber}}) {
    surface->setTone(tone);
    EXPECT_FALSE(surface->flooding());
    shown = frame();
    EXPECT_EQ(hueOf(shown.pixel(5, 5)), hue) << "tone " << int(tone);
    EXPECT_EQ(hueOf(shown.pixel(395, 295)), hue) << "tone " << int(tone);
  }
}

TEST_F(FloodSurfaceTest, ANewToneFloodsInFromTheOriginAndSettles) {
  ManualAnimationDriver driver;
  driver.install();
  surface->setOrigin(QPointF(0, 0));
  surface->setAnimated(true);
  frame();

  surface->setTone(Tone::Green);
  EXPECT_TRUE(surface->flooding());
  driver.step(150);
  QImage shown = frame();
  EXPECT_EQ(hueOf(shown.pixel(10, 10)), Hue::green) << "the circle starts at the origin";
  EXPECT_EQ(hueOf(shown.pixel(395, 295)), Hue::red) << "the far corner still shows the old tone";

  driver.step(650);  // past 760 ms
  EXPECT_FALSE(surface->flooding());
  shown = frame();
  EXPECT_EQ(hueOf(shown.pixel(395, 295)), Hue::green);
  driver.uninstall();
}

// Draws one fixed scene with the texture-based node, as a window with a graphics API would.
class TextureFlood final : public QQuickItem {
 public:
  explicit TextureFlood(QQuickItem* parent, FloodScene scene)
      : QQuickItem(parent), scene_(std::move(scene)) {
    setFlag(ItemHasContents);
    setSize(scene_.size);
  }

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
    auto* node =
        old != nullptr ? static_cast<FloodTextureNode*>(old) : new FloodTextureNode(window());
    node->show(scene_);
    return node;
  }

 private:
  FloodScene scene_;
};

// Mean and 99th percentile of the per-channel difference between two frames.
std::pair<double, int> difference(const QImage& a, const QImage& b) {
  std::vector<int> diffs;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      for (int d : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q))}) {
        diffs.push_back(d);
        sum += d;
      }
    }
  }
  std::sort(diffs.begin(), diffs.end());
  return {sum / double(diffs.size()), diffs[diffs.size() * 99 / 100]};
}

TEST(FloodScene, TheAmberLightFadesAcrossAFlood) {
  FloodScene scene;
  scene.pulse = 1;  // full strength: 130 of 255
  const qreal full = 130 / 255.0;
  struct Case {
    int tone, previous;
    bool flooding;
    qreal progress, strength;
  };
  for (const Case& c :
       {Case{1, 0, false, 1, full}, Case{0, 1, false, 1, 0}, Case{1, 2, true, 0.25, 0.25 * full},
        Case{2, 1, true, 0.25, 0.75 * full}, Case{0, 2, true, 0.5, 0}}) {
    scene.tone = c.tone;
    scene.previousTone = c.previous;
    scene.flooding = c.flooding;
    scene.progress = c.progress;
    EXPECT_NEAR(amberLightStrength(scene), c.strength, 1e-9) << c.tone << " from " << c.previous;
  }
}

TEST_F(FloodSurfaceTest, TexturesDrawWhatThePainterDraws) {
  delete std::exchange(surface, nullptr);
  QImage grain(16, 16, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 256; ++i) {
    grain.setPixel(i % 16, i / 16,
                   (i * 37) % 5 == 0 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  }
  auto scene = [&](int tone, int previous, qreal progress, qreal pulse) {
    FloodScene s;
    s.size = QSizeF(400, 300);
    s.tone = tone;
    s.previousTone = previous;
    s.flooding = progress < 1;
    s.progress = progress;
    s.origin = QPointF(0.5, 0.8);
    s.pulse = pulse;
    s.grain = grain;
    return s;
  };
  struct Case {
    const char* name;
    FloodScene scene;
  };
  // The texture form lays the amber light over the grain rather than under it, and fades it
  // across a flood rather than clipping it: its scenes leave those two out.
  FloodScene amber = scene(1, 1, 1, 0.9);
  amber.grain = QImage();
  const Case cases[] = {
      {"red with dots", scene(0, 0, 1, 0.5)},
      {"amber, its light breathing in", amber},
      {"green with its light", scene(2, 2, 1, 0.5)},
      {"flooding from green into red", scene(0, 2, 0.6, 0.5)},
  };
  for (const Case& c : cases) {
    // The painted form is what the software renderer's node draws into the window.
    QImage expected(c.scene.size.toSize(), QImage::Format_RGB32);
    {
      QPainter painter(&expected);
      paintFloodScene(painter, c.scene, true);
    }
    auto textured = std::make_unique<TextureFlood>(window.contentItem(), c.scene);
    const QImage shown = frame().convertToFormat(QImage::Format_RGB32);
    const auto [mean, p99] = difference(expected, shown);
    EXPECT_LT(mean, 2.0) << c.name;
    EXPECT_LE(p99, 8) << c.name;
  }
}

}  // namespace
}  // namespace zanvi
