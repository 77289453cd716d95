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
  if (scene == scene_) {
    return;
  }
  scene_ = scene;
  markDirty(QSGNode::DirtyMaterial);
}

void FloodPainterNode::render(const RenderState* state) {
  auto* painter = static_cast<QPainter*>(
      window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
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
  paintFloodScene(*painter, scene_, true);
  painter->restore();
}

QSGRenderNode::RenderingFlags FloodPainterNode::flags() const {
  return BoundedRectRendering | OpaqueRendering;
}

QRectF FloodPainterNode::rect() const {
  return {QPointF(0, 0), scene_.size};
}

FloodTextureNode::FloodTextureNode(QQuickWindow* window)
    : window_(window),
      ground_(window->createImageNode()),
      lightOpacity_(new QSGOpacityNode),
      light_(window->createImageNode()),
      lightTexture_(window->createTextureFromImage(amberLightImage(kLightTextureSide),
                                                   QQuickWindow::TextureHasAlphaChannel)) {
  ground_->setFiltering(QSGTexture::Linear);
  appendChildNode(ground_);
  light_->setTexture(lightTexture_.get());
  light_->setFiltering(QSGTexture::Linear);
  lightOpacity_->appendChildNode(light_);
  appendChildNode(lightOpacity_);
}

void FloodTextureNode::show(const FloodScene& scene) {
  if (scene.flooding) {
    QImage& frame = frames_[nextFrame_];
    nextFrame_ = 1 - nextFrame_;
    frame = paintedGround(scene, std::move(frame));
    showGround(frame);
    restingScene_.reset();
  } else {
    frames_ = {};
    const FloodScene resting = restingPart(scene);
    if (!restingScene_ || !(resting == *restingScene_)) {
      // A fresh buffer: the old one is still shown by the texture being replaced.
      showGround(paintedGround(resting, QImage()));
      restingScene_ = resting;
    }
  }
  ground_->setRect(QRectF(QPointF(0, 0), scene.size));

  const qreal strength = amberLightStrength(scene);
  const QRectF area(QPointF(0, 0), scene.size);
  const QRectF circle = amberLightCircle(scene);
  const QRectF shown = circle.intersected(area);
  if (strength <= 0 || shown.isEmpty()) {
    lightOpacity_->setOpacity(0);
    return;
  }
  // Only the part of the light inside the surface is drawn.
  const qreal scale = kLightTextureSide / circle.width();
  light_->setRect(shown);
  light_->setSourceRect(QRectF((shown.topLeft() - circle.topLeft()) * scale, shown.size() * scale));
  lightOpacity_->setOpacity(strength);
}

// Paints `scene` into `buffer`, reusing its memory when the size still fits.
QImage FloodTextureNode::paintedGround(const FloodScene& scene, QImage buffer) const {
  const qreal ratio = window_->effectiveDevicePixelRatio();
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
  std::unique_ptr<QSGTexture> texture(window_->createTextureFromImage(image));
  ground_->setTexture(texture.get());
  groundTexture_ = std::move(texture);
}

}  // namespace zanvi
