/*
 * Holds one grain image per process and a queue of callers waiting for it. The first whenLoaded()
 * call has a pool thread decode and scale the image, then posts the result to the application
 * object's thread, where loaded() stores it and runs the callbacks. The worker never touches
 * GrainState itself.
 */
#include "app/theme/grain_texture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>
#include <vector>

namespace zanvi {

namespace {

constexpr qreal kGrainScale = 1.0 / 2.2;

struct GrainState {
  QImage image;
  bool loading = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

GrainState& state() {
  static GrainState grain;
  return grain;
}

QImage decodeGrain() {
  QImage source(QStringLiteral(":/zanvi/app/assets/textures/grain.png"));
  if (source.isNull()) {
    return source;
  }
  return source.scaled(source.size() * kGrainScale, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

void loaded(QImage image) {
  GrainState& grain = state();
  grain.image = std::move(image);
  grain.loading = false;
  // Taken out of the state first, so that a callback calling whenLoaded() again cannot change the
  // vector being walked.
  auto waiting = std::exchange(grain.waiting, {});
  for (auto& [context, ready] : waiting) {
    if (context) {
      ready();
    }
  }
}

}  // namespace

const QImage& GrainTexture::image() {
  return state().image;
}

void GrainTexture::whenLoaded(QObject* context, std::function<void()> ready) {
  GrainState& grain = state();
  if (!grain.image.isNull()) {
    ready();
    return;
  }
  // Callers that come during a load only join the queue; `loading` keeps a second decode from
  // starting.
  grain.waiting.emplace_back(context, std::move(ready));
  if (grain.loading) {
    return;
  }
  grain.loading = true;
  QThreadPool::globalInstance()->start([] {
    QImage image = decodeGrain();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [image = std::move(image)]() mutable { loaded(std::move(image)); }, Qt::QueuedConnection);
  });
}

}  // namespace zanvi
