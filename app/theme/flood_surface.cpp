#include "app/theme/flood_surface.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

#include "app/theme/flood_nodes.h"
#include "app/theme/flood_painting.h"
#include "app/theme/grain_texture.h"

namespace zanvi {

namespace {

constexpr int kFloodMs = 760;
constexpr int kPulseMs = 1400;

// Hands `scene` to the node kind `Node`, replacing a node of the other kind.
template <typename Node>
Node* showIn(QSGNode* oldNode, QQuickWindow* window, const FloodScene& scene) {
  auto* node = dynamic_cast<Node*>(oldNode);
  if (node == nullptr) {
    delete oldNode;
    node = new Node(window);
  }
  node->show(scene);
  return node;
}

}  // namespace

FloodSurface::FloodSurface(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  flood_.setStartValue(0.0);
  flood_.setEndValue(1.0);
  flood_.setDuration(kFloodMs);
  flood_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&flood_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&flood_, &QVariantAnimation::stateChanged, this, [this] {
    update();
    emit floodingChanged();
  });
  pulse_.setStartValue(0.0);
  pulse_.setEndValue(1.0);
  pulse_.setDuration(kPulseMs);
  pulse_.setEasingCurve(QEasingCurve::InOutSine);
  connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Back and forth: each run ends where the next, reversed, starts.
  connect(&pulse_, &QVariantAnimation::finished, this, [this] {
    pulse_.setDirection(pulse_.direction() == QAbstractAnimation::Forward
                            ? QAbstractAnimation::Backward
                            : QAbstractAnimation::Forward);
    updatePulse();
  });
}

void FloodSurface::setTone(int tone) {
  tone = std::clamp(tone, 0, 2);
  if (tone == tone_) {
    return;
  }
  previousTone_ = tone_;
  tone_ = tone;
  flood_.stop();
  if (animated_ && width() > 0) {
    flood_.start();
  }
  updatePulse();
  update();
  emit toneChanged();
}

void FloodSurface::setOrigin(QPointF origin) {
  if (origin == origin_) {
    return;
  }
  origin_ = origin;
  update();
  emit originChanged();
}

void FloodSurface::setAnimated(bool animated) {
  if (animated == animated_) {
    return;
  }
  animated_ = animated;
  if (!animated_) {
    flood_.stop();
  }
  updatePulse();
  update();
  emit animatedChanged();
}

void FloodSurface::updatePulse() {
  const bool wanted = animated_ && tone_ == 1;
  if (!wanted) {
    pulse_.stop();
    return;
  }
  if (pulse_.state() != QAbstractAnimation::Running) {
    pulse_.start();
  }
}

void FloodSurface::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemSceneChange || value.window == nullptr || !GrainTexture::image().isNull()) {
    return;
  }
  // The grain joins on the turn after the first frame: the window shows without waiting for
  // it to decode.
  connect(
      value.window, &QQuickWindow::frameSwapped, this,
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { GrainTexture::whenLoaded(this, [this] { update(); }); },
            Qt::QueuedConnection);
      },
      Qt::SingleShotConnection);
}

FloodScene FloodSurface::scene() const {
  FloodScene scene;
  scene.size = size();
  scene.tone = tone_;
  scene.previousTone = previousTone_;
  scene.flooding = flooding();
  scene.progress = scene.flooding ? flood_.currentValue().toReal() : 1.0;
  scene.origin = origin_;
  scene.pulse =
      pulse_.state() == QAbstractAnimation::Running ? pulse_.currentValue().toReal() : 0.5;
  scene.grain = GrainTexture::image();
  return scene;
}

QSGNode* FloodSurface::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
  if (width() <= 0 || height() <= 0) {
    delete oldNode;
    return nullptr;
  }
  if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
    return showIn<FloodPainterNode>(oldNode, window(), scene());
  }
  return showIn<FloodTextureNode>(oldNode, window(), scene());
}

}  // namespace zanvi
