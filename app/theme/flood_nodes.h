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
  explicit FloodPainterNode(QQuickWindow* window) : _window(window) {}

  // Takes the frame to draw; asks for a redraw only when it changed.
  void show(const FloodScene& scene);

  void render(const RenderState* state) override;
  StateFlags changedStates() const override { return {}; }
  RenderingFlags flags() const override;
  QRectF rect() const override;

 private:
  QQuickWindow* _window;
  FloodScene _scene;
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

  QQuickWindow* _window;
  // The child nodes belong to this node; they never delete the textures, so the order in
  // which both go does not matter.
  QSGImageNode* _ground;
  QSGOpacityNode* _lightOpacity;
  QSGImageNode* _light;
  std::unique_ptr<QSGTexture> _groundTexture;
  std::unique_ptr<QSGTexture> _lightTexture;
  // What the ground texture shows while at rest; none during a flood.
  std::optional<FloodScene> _restingScene;
  // Only while a flood runs: two frames used in turn, so the one a texture still holds is
  // never painted over.
  std::array<QImage, 2> _frames;
  std::size_t _nextFrame = 0;
};

}  // namespace zanvi
