#pragma once

#include <QImage>
#include <QObject>

#include <functional>

namespace zanvi {

// The grain laid over the flood surface: the bundled texture at 1/2.2 scale, decoded once per
// process on a worker thread (decoding wakes Qt's image plugins, too slow for the first frame).
class GrainTexture {
 public:
  // The texture; null until it has loaded. UI thread only.
  static const QImage& image();
  // Starts the load if it has not started and calls `ready` on the UI thread once the texture
  // is there, unless `context` is gone by then. Calls it at once when already loaded.
  static void whenLoaded(QObject* context, std::function<void()> ready);
};

}  // namespace zanvi
