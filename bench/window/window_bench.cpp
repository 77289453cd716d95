// The window's whole-process figures, each measured side by side with a bare Qt Quick window
// that loads the same fonts, in one run:
//  - cold start: from spawning the process to its first drawn frame, app and bare window in
//    turns;
//  - resident memory right after that frame;
//  - the home screen's animations (amber pulse, floods, mascot, cursor) in software rendering
//    at 1280 × 720: frames delivered per second and the time one frame takes to draw.
// Each measurement runs in a fresh child process of this same program (`--child MODE`).

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_root.h"
#include "app/core/clock.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/vpn_service.h"
#include "app/theme/theme_fonts.h"
#include "bench/support/child_process_figures.h"
#include "channel/binary_messenger.h"

namespace {

using namespace std::chrono_literals;
using zanvi::bench::median;
using zanvi::bench::residentKb;
using zanvi::bench::runChild;

// Prints "frame RSS_KB" after the first frame of `window`, then quits.
void reportFirstFrame(QQuickWindow* window) {
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [] {
        std::printf("frame %ld\n", residentKb());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      },
      Qt::SingleShotConnection);
}

int childBare() {
  zanvi::loadThemeFonts();
  QQmlApplicationEngine engine;
  engine.loadData(R"(
import QtQuick
Window {
  width: 1280; height: 720; visible: true; color: "#0C0C0E"
  Column {
    anchors.centerIn: parent
    Text { text: "NOT PROTECTED"; color: "#F4F1EA"; font { family: "Oswald"; pixelSize: 96; weight: Font.Bold } }
    Text { text: "zanvi vpn 0.2.1"; color: "#F4F1EA"; font { family: "JetBrains Mono"; pixelSize: 12 } }
    Text { text: "Connect"; color: "#F4F1EA"; font { family: "IBM Plex Sans"; pixelSize: 15 } }
  }
})");
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (window == nullptr) {
    return 1;
  }
  reportFirstFrame(window);
  return QGuiApplication::exec();
}

struct AppHarness {
  QTemporaryDir home;
  zanvi::ManualClock clock;
  zanvi::channel::InProcessLink link;
  std::unique_ptr<zanvi::AppRoot> root;

  bool start(bool animations) {
    // Settings and the secure store start empty every run; the QML cache folder is left as
    // the environment sets it, as for an installed program started again.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const QString prefsPath = home.path() + "/prefs.ini";
    if (animations) {
      zanvi::AppPrefs prefs(prefsPath);
      prefs.init();
      prefs.setAnimations(true);
      prefs.setEdgeGlow(true);
      prefs.setLanguage(QStringLiteral("en"));
    }
    root = std::make_unique<zanvi::AppRoot>(
        link.first(), zanvi::AppRoot::Options::isolatedIn(home.path(), &clock));
    return QCoro::waitFor(root->start());
  }
};

int childApp() {
  AppHarness app;
  if (!app.start(false)) {
    return 1;
  }
  reportFirstFrame(app.root->window());
  app.root->window()->show();
  return QGuiApplication::exec();
}

// Connecting to a demo server on a clock that never moves keeps the screen amber: the pulse,
// the working mascot and the cursor run; a flood is started every 900 ms on top.
int childAnimations() {
  AppHarness app;
  if (!app.start(true)) {
    return 1;
  }
  QQuickWindow* window = app.root->window();
  window->resize(1280, 720);
  window->show();
  zanvi::VpnServerInfo demo;
  demo.id = QStringLiteral("de-fra-1");
  demo.country = QStringLiteral("Germany");
  demo.countryCode = QStringLiteral("DE");
  demo.city = QStringLiteral("Frankfurt");
  demo.real = false;
  [[maybe_unused]] auto connecting = app.root->vpn().connect(zanvi::ConnectRequest{demo});

  auto* surface = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("floodSurface"));
  int tone = 1;
  QTimer flood;
  QObject::connect(&flood, &QTimer::timeout, [&] {
    tone = tone == 1 ? 2 : 1;
    if (surface != nullptr) {
      surface->setProperty("tone", tone);
    }
  });

  std::vector<double> renderMs;
  QElapsedTimer renderClock;
  int frames = 0;
  bool measuring = false;
  QObject::connect(
      window, &QQuickWindow::beforeRendering, window, [&] { renderClock.start(); },
      Qt::DirectConnection);
  QObject::connect(
      window, &QQuickWindow::afterRendering, window,
      [&] {
        if (measuring) {
          renderMs.push_back(renderClock.nsecsElapsed() / 1e6);
        }
      },
      Qt::DirectConnection);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [&] {
        if (measuring) {
          ++frames;
        }
      },
      Qt::DirectConnection);
  QElapsedTimer span;
  QTimer::singleShot(1000, [&] {  // after start-up settles
    measuring = true;
    span.start();
    flood.start(900);
  });
  QTimer::singleShot(6000, [&] {
    const double seconds = span.nsecsElapsed() / 1e9;
    std::sort(renderMs.begin(), renderMs.end());
    const double middle = renderMs.empty() ? 0 : renderMs[renderMs.size() / 2];
    const double p95 = renderMs.empty() ? 0 : renderMs[renderMs.size() * 95 / 100];
    std::printf("animations %.1f %.2f %.2f\n", frames / seconds, middle, p95);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return QGuiApplication::exec();
}

struct ColdStart {
  double ms = 0;
  double rssKb = 0;
};

// One start of this program in `mode` (bare or app) up to its first drawn frame.
std::optional<ColdStart> coldStart(const char* mode) {
  double ms = 0;
  const std::string line = runChild({mode}, &ms);
  if (line.rfind("frame ", 0) != 0) {
    return std::nullopt;
  }
  return ColdStart{ms, std::stod(line.substr(6))};
}

// The app and the bare window take turns, so a machine that speeds up or slows down during
// the run weighs on both alike; the medians and their ratios are the figures.
void BM_ColdStartSideBySide(benchmark::State& state) {
  constexpr int kPairs = 15;
  std::vector<double> bareMs, appMs, bareKb, appKb;
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      const auto bare = coldStart("bare");
      const auto app = coldStart("app");
      if (!bare || !app) {
        state.SkipWithError("a child drew no frame");
        return;
      }
      bareMs.push_back(bare->ms);
      bareKb.push_back(bare->rssKb);
      appMs.push_back(app->ms);
      appKb.push_back(app->rssKb);
    }
  }
  zanvi::bench::reportStartSideBySide(state, bareMs, appMs, bareKb, appKb);
}
BENCHMARK(BM_ColdStartSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HomeAnimations1280x720(benchmark::State& state) {
  for (auto _ : state) {
    double ms = 0;
    const std::string line = runChild({"animations"}, &ms);
    double fps = 0, median = 0, p95 = 0;
    if (std::sscanf(line.c_str(), "animations %lf %lf %lf", &fps, &median, &p95) != 3) {
      state.SkipWithError("the child reported nothing");
      return;
    }
    state.counters["frames_per_s"] = fps;
    state.counters["draw_ms_median"] = median;
    state.counters["draw_ms_p95"] = p95;
  }
}
BENCHMARK(BM_HomeAnimations1280x720)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    QGuiApplication app(argc, argv);
    const std::string mode = argv[2];
    if (mode == "bare") {
      return childBare();
    }
    if (mode == "app") {
      return childApp();
    }
    return childAnimations();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
