#include "app/theme/flood_nodes.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace zanvi {

namespace {

constexpr int kLightTextureSide = 256;

// What a resting ground shows: the light and any flood are drawn apart from it.
FloodScene restingPart(FloodScene scene) {
  scene.previousTone = scene.tone;
  scene.flooding = false;
  scene.progress = 1;
  scene.origin = {};
  scene.pulse = 0;
  return scene;
}

}  // namespace

void FloodPainterNode::show(const FloodScene& scene) {
  if (scene == _scene) {
    return;
  }
  _scene = scene;
  markDirty(QSGNode::DirtyMaterial);
}

void FloodPainterNode::render(const RenderState* state) {
  auto* painter = static_cast<QPainter*>(
      _window->rendererInterface()->getResource(_window, QSGRendererInterface::PainterResource));
  if (painter == nullptr) {
    return;
  }
  painter->save();
  // The clip goes first: setting it after the transform would map it a second time.
  const QRegion* clip = state->clipRegion();
  if (clip != nullptr && !clip->isEmpty()) {
    painter->setClipRegion(*clip, Qt::ReplaceClip);
  }
  painter->setTransform(matrix()->toTransform());
  painter->setOpacity(inheritedOpacity());
  paintFloodScene(*painter, _scene, true);
  painter->restore();
}

QSGRenderNode::RenderingFlags FloodPainterNode::flags() const {
  return BoundedRectRendering | OpaqueRendering;
}

QRectF FloodPainterNode::rect() const {
  return {QPointF(0, 0), _scene.size};
}

FloodTextureNode::FloodTextureNode(QQuickWindow* window)
    : _window(window),
      _ground(window->createImageNode()),
      _lightOpacity(new QSGOpacityNode),
      _light(window->createImageNode()),
      _lightTexture(window->createTextureFromImage(amberLightImage(kLightTextureSide),
                                                   QQuickWindow::TextureHasAlphaChannel)) {
  _ground->setFiltering(QSGTexture::Linear);
  appendChildNode(_ground);
  _light->setTexture(_lightTexture.get());
  _light->setFiltering(QSGTexture::Linear);
  _lightOpacity->appendChildNode(_light);
  appendChildNode(_lightOpacity);
}

void FloodTextureNode::show(const FloodScene& scene) {
  if (scene.flooding) {
    QImage& frame = _frames[_nextFrame];
    _nextFrame = 1 - _nextFrame;
    frame = paintedGround(scene, std::move(frame));
    showGround(frame);
    _restingScene.reset();
  } else {
    _frames = {};
    const FloodScene resting = restingPart(scene);
    if (!_restingScene || !(resting == *_restingScene)) {
      // A fresh buffer: the old one is still shown by the texture being replaced.
      showGround(paintedGround(resting, QImage()));
      _restingScene = resting;
    }
  }
  _ground->setRect(QRectF(QPointF(0, 0), scene.size));

  const qreal strength = amberLightStrength(scene);
  const QRectF area(QPointF(0, 0), scene.size);
  const QRectF circle = amberLightCircle(scene);
  const QRectF shown = circle.intersected(area);
  if (strength <= 0 || shown.isEmpty()) {
    _lightOpacity->setOpacity(0);
    return;
  }
  // Only the part of the light inside the surface is drawn.
  const qreal scale = kLightTextureSide / circle.width();
  _light->setRect(shown);
  _light->setSourceRect(QRectF((shown.topLeft() - circle.topLeft()) * scale, shown.size() * scale));
  _lightOpacity->setOpacity(strength);
}

// Paints `scene` into `buffer`, reusing its memory when the size still fits.
QImage FloodTextureNode::paintedGround(const FloodScene& scene, QImage buffer) const {
  const qreal ratio = _window->effectiveDevicePixelRatio();
  const QSize pixels(std::max(1, int(std::ceil(scene.size.width() * ratio))),
                     std::max(1, int(std::ceil(scene.size.height() * ratio))));
  if (buffer.size() != pixels) {
    buffer = QImage(pixels, QImage::Format_RGB32);
  }
  buffer.setDevicePixelRatio(ratio);
  QPainter painter(&buffer);
  paintFloodScene(painter, scene, false);
  return buffer;
}

// The previous texture goes once the node no longer uses it.
void FloodTextureNode::showGround(const QImage& image) {
  std::unique_ptr<QSGTexture> texture(_window->createTextureFromImage(image));
  _ground->setTexture(texture.get());
  _groundTexture = std::move(texture);
}

}  // namespace zanvi
