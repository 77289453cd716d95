#pragma once

#include <QImage>
#include <QSGNode>
#include <QSGRenderNode>

#include <array>
#include <memory>
#include <optional>

#include "app/theme/flood_painting.h"

class QQuickWindow;
class QSGImageNode;
class QSGOpacityNode;
class QSGTexture;

namespace zanvi {

// The flood surface for the software renderer: painted straight into the window's buffer
// when its area is redrawn, so it keeps no surface-sized image of its own.
class FloodPainterNode final : public QSGRenderNode {
 public:
  explicit FloodPainterNode(QQuickWindow* window) : window_(window) {}

  // Takes the frame to draw; asks for a redraw only when it changed.
  void show(const FloodScene& scene);

  void render(const RenderState* state) override;
  StateFlags changedStates() const override { return {}; }
  RenderingFlags flags() const override;
  QRectF rect() const override;

 private:
  QQuickWindow* window_;
  FloodScene scene_;
};

// The flood surface for a graphics-API renderer: the ground as one texture (rebuilt when the
// tone or size changes, and on every frame of a flood) and the amber light as a small texture
// scaled over it, so the pulse never repaints the ground.
class FloodTextureNode final : public QSGNode {
 public:
  explicit FloodTextureNode(QQuickWindow* window);

  void show(const FloodScene& scene);

 private:
  void showGround(const QImage& image);
  QImage paintedGround(const FloodScene& scene, QImage buffer) const;

  QQuickWindow* window_;
  // The child nodes belong to this node; they never delete the textures, so the order in
  // which both go does not matter.
  QSGImageNode* ground_;
  QSGOpacityNode* lightOpacity_;
  QSGImageNode* light_;
  std::unique_ptr<QSGTexture> groundTexture_;
  std::unique_ptr<QSGTexture> lightTexture_;
  // What the ground texture shows while at rest; none during a flood.
  std::optional<FloodScene> restingScene_;
  // Only while a flood runs: two frames used in turn, so the one a texture still holds is
  // never painted over.
  std::array<QImage, 2> frames_;
  std::size_t nextFrame_ = 0;
};

}  // namespace zanvi
