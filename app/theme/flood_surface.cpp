/*
 * Runs two animations, the flood and the amber pulse, and turns the item's state into a FloodScene
 * whenever the scene graph asks for a node. Setters, animation ticks and the grain's arrival end
 * in update(), which schedules updatePaintNode(); there scene() copies the state and showIn()
 * passes it to the node kind that suits the graphics API.
 */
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
  // The cast gives null both for no node and for a node of the other kind, so either case ends in
  // a new node.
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
  _flood.setStartValue(0.0);
  _flood.setEndValue(1.0);
  _flood.setDuration(kFloodMs);
  _flood.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_flood, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&_flood, &QVariantAnimation::stateChanged, this, [this] {
    // flooding() reads the animation's state, so its signal hangs on stateChanged, which covers a
    // start, a stop and a natural end. The repaint draws the resting frame.
    update();
    emit floodingChanged();
  });
  _pulse.setStartValue(0.0);
  _pulse.setEndValue(1.0);
  _pulse.setDuration(kPulseMs);
  _pulse.setEasingCurve(QEasingCurve::InOutSine);
  connect(&_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Back and forth: each run ends where the next, reversed, starts.
  connect(&_pulse, &QVariantAnimation::finished, this, [this] {
    // One breath is two runs, 0 to 1 and back, 2800 ms in all.
    _pulse.setDirection(_pulse.direction() == QAbstractAnimation::Forward
                            ? QAbstractAnimation::Backward
                            : QAbstractAnimation::Forward);
    updatePulse();
  });
}

void FloodSurface::setTone(Tone tone) {
  if (tone == _tone) {
    return;
  }
  // Saved before it is overwritten, as the ground the circle grows over. A change in the middle of
  // a flood starts again from 0 over the interrupted tone, drawn whole.
  _previousTone = _tone;
  _tone = tone;
  // start() does nothing on a running animation, so a flood under way must be stopped first.
  _flood.stop();
  if (_animated && width() > 0) {
    _flood.start();
  }
  updatePulse();
  update();
  emit toneChanged();
}

void FloodSurface::setOrigin(QPointF origin) {
  if (origin == _origin) {
    return;
  }
  _origin = origin;
  update();
  emit originChanged();
}

void FloodSurface::setAnimated(bool animated) {
  if (animated == _animated) {
    return;
  }
  _animated = animated;
  if (!_animated) {
    _flood.stop();
  }
  updatePulse();
  update();
  emit animatedChanged();
}

void FloodSurface::updatePulse() {
  const bool wanted = _animated && _tone == Tone::Amber;
  if (!wanted) {
    _pulse.stop();
    return;
  }
  if (_pulse.state() != QAbstractAnimation::Running) {
    _pulse.start();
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
        // With threaded rendering frameSwapped comes from the render thread; `this` as context
        // brings the call to the item's own thread.
        QMetaObject::invokeMethod(
            this, [this] { GrainTexture::whenLoaded(this, [this] { update(); }); },
            Qt::QueuedConnection);
      },
      Qt::SingleShotConnection);
}

FloodScene FloodSurface::scene() const {
  FloodScene scene;
  scene.size = size();
  scene.tone = int(_tone);
  scene.previousTone = int(_previousTone);
  scene.flooding = flooding();
  // A stopped animation keeps its last value; reading it would leave an interrupted flood half
  // drawn.
  scene.progress = scene.flooding ? _flood.currentValue().toReal() : 1.0;
  scene.origin = _origin;
  scene.pulse =
      _pulse.state() == QAbstractAnimation::Running ? _pulse.currentValue().toReal() : 0.5;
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
