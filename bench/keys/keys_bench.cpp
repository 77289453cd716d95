// The window with a thousand own keys against the same window with three, whole process, in
// one run, software rendering, offscreen at 1280 × 720, animations on. Each figure comes from
// a fresh child process of this same program (`--child MODE KEYS`) whose secure store is
// seeded through the app's own store code before the app starts:
//  - resident memory once the keys screen is shown, and its ratio to the three-key figure;
//  - the time from the tab switch to the keys screen's first drawn frame, when the page is
//    built by that switch and when it is opened again, and the CPU of the first switch (from
//    several children of each kind taken in turns, as the median);
//  - the longest the UI thread stays busy in one go (so the longest a frame can take or be held
//    back) while one key is removed, one renamed, all keys checked, and while a search is
//    typed into the servers screen;
//  - importing 1 000 pasted links: the longest busy stretch, and the time from the import to
//    the frame that shows the new rows (the store write included);
//  - a 2 MB line and a line of the add-key field's whole limit pasted into that field and
//    deleted again, beside one link's worth: the longest busy stretch and the memory left;
//  - idle CPU (user + system time of the whole process over wall time) per tab; the home tab's,
//    the one that animates, from several children of each kind taken in turns, as the median.

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_root.h"
#include "app/core/clock.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/features/servers/custom_server_entry.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"
#include "bench/support/child_process_figures.h"
#include "bench/support/own_keys.h"
#include "channel/binary_messenger.h"
#include "channel/desktop_vless_protocol.h"
#include "channel/method_channel.h"

namespace {

using namespace std::chrono_literals;
using zanvi::NavState;
using zanvi::bench::median;
using zanvi::bench::residentKb;
using zanvi::bench::runChild;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How long the UI thread stays busy in one go: a 1 ms timer that notes its longest late
// arrival. The offscreen software window draws on this thread, so no frame is longer, and
// none is held back longer, than the longest stretch seen.
class BusyWatch {
 public:
  BusyWatch() {
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      const double gap = _clock.nsecsElapsed() / 1e6;
      _clock.restart();
      _longest = std::max(_longest, gap);
    });
  }
  void start() {
    _longest = 0;
    _clock.start();
    _timer.start();
  }
  double stop() {
    _timer.stop();
    return _longest;
  }

 private:
  QTimer _timer;
  QElapsedTimer _clock;
  double _longest = 0;
};

// A script of steps, each run after the previous one's wait.
class Script {
 public:
  void then(std::chrono::milliseconds wait, std::function<void()> step) {
    _steps.push_back({wait, std::move(step)});
  }
  void run() { next(); }

 private:
  void next() {
    if (_at >= _steps.size()) {
      return;
    }
    const auto [wait, step] = _steps[_at++];
    QTimer::singleShot(wait, [this, step] {
      step();
      next();
    });
  }
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> _steps;
  std::size_t _at = 0;
};

struct Child {
  QTemporaryDir home;
  zanvi::ManualClock clock;
  zanvi::channel::InProcessLink link;
  std::unique_ptr<zanvi::channel::MethodChannel> host;
  std::unique_ptr<zanvi::AppRoot> root;
  QQuickWindow* window = nullptr;
  std::map<std::string, double> figures;

  // Seeds `keys` own keys through the app's store code, then starts the app on the home tab.
  bool start(int keys) {
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    zanvi::AppPrefs prefs(home.path() + "/prefs.ini");
    prefs.init();
    prefs.setAnimations(true);
    prefs.setLanguage(QStringLiteral("en"));
    auto options = zanvi::AppRoot::Options::isolatedIn(home.path(), &clock);
    {
      zanvi::SecureStore secure(options.secureStore);
      zanvi::bench::seedOwnKeys(secure, keys);
    }
    // The host answers every reachability check at once, as a healthy host on a fast network.
    host = std::make_unique<zanvi::channel::MethodChannel>(
        link.second(), std::string(zanvi::channel::desktop_vless::kChannelName));
    host->setMethodCallHandler(
        [](zanvi::channel::MethodCall call, std::unique_ptr<zanvi::channel::MethodResult> result) {
          if (call.method == zanvi::channel::desktop_vless::method::kProbeTcp) {
            result->success(std::int32_t(23));
          } else {
            result->notImplemented();
          }
        });
    root = std::make_unique<zanvi::AppRoot>(link.first(), std::move(options));
    if (!QCoro::waitFor(root->start())) {
      return false;
    }
    window = root->window();
    window->resize(1280, 720);
    window->show();
    return true;
  }

  zanvi::ServersState& servers() {
    const int type = qmlTypeId("Zanvi", 1, 0, "ServersState");
    return *root->engine()->singletonInstance<zanvi::ServersState*>(type);
  }

  // The item named `name`, searched through the item tree.
  QQuickItem* itemNamed(const char* name) {
    std::vector<QQuickItem*> todo{window->contentItem()};
    while (!todo.empty()) {
      QQuickItem* item = todo.back();
      todo.pop_back();
      if (item->objectName() == QLatin1String(name)) {
        return item;
      }
      const auto children = item->childItems();
      todo.insert(todo.end(), children.begin(), children.end());
    }
    std::fprintf(stderr, "no %s\n", name);
    std::abort();
  }

  // The presenter of the page item named `screen`.
  QObject* presenterOf(const char* screen) {
    return itemNamed(screen)->property("presenter").value<QObject*>();
  }

  // A key pressed and released in the window, as the keyboard sends it.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QGuiApplication::sendEvent(window, &down);
    QGuiApplication::sendEvent(window, &up);
  }

  // Runs `action`, then reports in `name` the longest busy stretch over the next `span`.
  void busyDuring(Script& script, const std::string& name, std::function<void()> action,
                  std::chrono::milliseconds span, BusyWatch& watch) {
    script.then(300ms, [&watch, action] {
      watch.start();
      action();
    });
    script.then(span, [this, &watch, name] { figures[name] = watch.stop(); });
  }

  // The time from `action` to the next drawn frame, in `name`.
  void toNextFrame(const std::string& name, const std::function<void()>& action) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this, clock, name] { figures[name] = clock->nsecsElapsed() / 1e6; },
        Qt::SingleShotConnection);
    action();
  }

  // Idle CPU in percent of one core over `span` on `tab`, after it has settled.
  void idleOn(Script& script, const std::string& name, NavState::Tab tab,
              std::chrono::milliseconds span) {
    auto cpu = std::make_shared<double>(0);
    auto wall = std::make_shared<QElapsedTimer>();
    script.then(0ms, [this, tab] { root->nav().go(tab); });
    script.then(2500ms, [cpu, wall] {
      *cpu = cpuSeconds();
      wall->start();
    });
    script.then(span, [this, cpu, wall, name] {
      figures[name] = 100.0 * (cpuSeconds() - *cpu) / (wall->nsecsElapsed() / 1e9);
    });
  }

  void print(const char* tag) {
    std::printf("%s", tag);
    for (const auto& [name, value] : figures) {
      std::printf(" %s=%.3f", name.c_str(), value);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
};

std::chrono::milliseconds idleSpan() {
  const QByteArray seconds = qgetenv("ZANVI_BENCH_IDLE_S");
  return std::chrono::milliseconds(seconds.isEmpty() ? 20000 : seconds.toInt() * 1000);
}

// The first switch to the keys tab, 1.5 s after the start: the time to its first frame, and
// the CPU of all it sets off, the first check of the keys included, in the 1.2 s after it.
void firstSwitchToKeys(Child& child, Script& script) {
  auto cpuAtSwitch = std::make_shared<double>(0);
  script.then(1500ms, [&child, cpuAtSwitch] {
    *cpuAtSwitch = cpuSeconds();
    child.toNextFrame("switch_ms", [&child] { child.root->nav().go(NavState::Tab::Keys); });
  });
  script.then(1200ms, [&child, cpuAtSwitch] {
    child.figures["switch_cpu_ms"] = 1e3 * (cpuSeconds() - *cpuAtSwitch);
  });
}

// The first switch to the keys tab only, with `keys` own keys.
int childSwitch(int keys) {
  Child child;
  if (!child.start(keys)) {
    return 1;
  }
  Script script;
  firstSwitchToKeys(child, script);
  script.then(0ms, [&] {
    child.print("switch");
    QCoreApplication::quit();
  });
  script.run();
  return QGuiApplication::exec();
}

// The keys screen and the servers screen with `keys` own keys.
int childKeys(int keys) {
  Child child;
  if (!child.start(keys)) {
    return 1;
  }
  Script script;
  BusyWatch watch;
  firstSwitchToKeys(child, script);
  script.then(800ms, [&] { child.figures["rss_kb"] = residentKb(); });
  const auto shownId = [&](int row) { return child.servers().customServers().at(row).id; };
  child.busyDuring(
      script, "remove_ms",
      [&] {
        QMetaObject::invokeMethod(child.presenterOf("keysScreen"), "remove",
                                  Q_ARG(QString, shownId(1)));
      },
      700ms, watch);
  child.busyDuring(
      script, "rename_ms",
      [&] {
        QMetaObject::invokeMethod(child.presenterOf("keysScreen"), "rename",
                                  Q_ARG(QString, shownId(0)), Q_ARG(QString, "Renamed"));
      },
      700ms, watch);
  child.busyDuring(
      script, "check_ms",
      [&] { QMetaObject::invokeMethod(child.presenterOf("keysScreen"), "check"); }, 1500ms, watch);
  script.then(300ms, [&] { child.root->nav().go(NavState::Tab::Servers); });
  child.busyDuring(
      script, "search_ms",
      [&] {
        // Typed and erased a letter at a time, 60 ms apart.
        const QString word = QStringLiteral("node12");
        for (int i = 1; i <= 2 * int(word.size()); ++i) {
          const int length = i <= word.size() ? i : 2 * int(word.size()) - i;
          QTimer::singleShot(60 * i, [&child, word, length] {
            child.presenterOf("serversScreen")->setProperty("search", word.left(length));
          });
        }
      },
      1500ms, watch);
  // Opened again, the page is already built: the list's own share of the switch.
  script.then(300ms, [&] { child.root->nav().go(NavState::Tab::Home); });
  script.then(500ms, [&] {
    child.toNextFrame("switch_again_ms", [&] { child.root->nav().go(NavState::Tab::Keys); });
  });
  const auto span = idleSpan();
  child.idleOn(script, "idle_keys_pct", NavState::Tab::Keys, span);
  child.idleOn(script, "idle_servers_pct", NavState::Tab::Servers, span);
  child.idleOn(script, "idle_settings_pct", NavState::Tab::Settings, span);
  script.then(0ms, [&] {
    child.print("keys");
    QCoreApplication::quit();
  });
  script.run();
  return QGuiApplication::exec();
}

// Home at rest with `keys` own keys, once every other tab has been opened as a user would.
int childHome(int keys) {
  Child child;
  if (!child.start(keys)) {
    return 1;
  }
  Script script;
  for (NavState::Tab tab : {NavState::Tab::Servers, NavState::Tab::Keys, NavState::Tab::Settings}) {
    script.then(500ms, [&child, tab] { child.root->nav().go(tab); });
  }
  script.then(500ms, [] {});
  child.idleOn(script, "idle_home_pct", NavState::Tab::Home, idleSpan());
  script.then(0ms, [&] {
    child.print("home");
    QCoreApplication::quit();
  });
  script.run();
  return QGuiApplication::exec();
}

// 1 000 links pasted into the keys screen of a store with three keys.
int childImport() {
  Child child;
  if (!child.start(3)) {
    return 1;
  }
  Script script;
  BusyWatch watch;
  script.then(1500ms, [&] { child.root->nav().go(NavState::Tab::Keys); });
  QElapsedTimer sinceImport;
  script.then(1500ms, [&] {
    QObject* presenter = child.presenterOf("keysScreen");
    auto* rows = presenter->property("rows").value<QAbstractItemModel*>();
    QObject::connect(
        rows, &QAbstractItemModel::rowsInserted, rows,
        [&] {
          child.figures["rows_inserted_ms"] = sinceImport.nsecsElapsed() / 1e6;
          QObject::connect(
              child.window, &QQuickWindow::frameSwapped, child.window,
              [&] { child.figures["rows_drawn_ms"] = sinceImport.nsecsElapsed() / 1e6; },
              Qt::SingleShotConnection);
        },
        Qt::SingleShotConnection);
    QStringList links;
    for (int i = 100; i < 1100; ++i) {
      links << zanvi::bench::ownKeyLink(i);
    }
    const QString text = links.join('\n');
    watch.start();
    sinceImport.start();
    QMetaObject::invokeMethod(presenter, "importText", Q_ARG(QString, text));
  });
  script.then(3000ms, [&] {
    child.figures["import_busy_ms"] = watch.stop();
    child.figures["keys_after"] = double(child.servers().customKeys().size());
    child.print("import");
    QCoreApplication::quit();
  });
  script.run();
  return QGuiApplication::exec();
}

// One line of `length` characters in the clipboard, pasted into the add-key field with Ctrl+V,
// then selected whole and deleted: the longest busy stretch of each, the resident memory the
// paste added and what is left of it once the text is deleted again.
int childPaste(int length) {
  Child child;
  if (!child.start(3)) {
    return 1;
  }
  Script script;
  BusyWatch watch;
  long before = 0;
  script.then(1500ms, [&] { child.root->nav().go(NavState::Tab::Keys); });
  script.then(1500ms, [&] {
    child.itemNamed("keyInputEdit")->forceActiveFocus();
    QGuiApplication::clipboard()->setText(QString(length, QLatin1Char('a')));
    before = residentKb();
  });
  child.busyDuring(
      script, "paste_busy_ms", [&] { child.press(Qt::Key_V, Qt::ControlModifier); }, 1500ms, watch);
  script.then(0ms, [&] {
    child.figures["field_length"] =
        double(child.itemNamed("keyInputEdit")->property("length").toInt());
    child.figures["paste_rss_kb"] = double(residentKb() - before);
  });
  child.busyDuring(
      script, "delete_busy_ms",
      [&] {
        child.press(Qt::Key_A, Qt::ControlModifier);
        child.press(Qt::Key_Delete);
      },
      1500ms, watch);
  script.then(0ms, [&] {
    child.figures["left_rss_kb"] = double(residentKb() - before);
    child.print("paste");
    QCoreApplication::quit();
  });
  script.run();
  return QGuiApplication::exec();
}

// "tag a=1 b=2" into {a: 1, b: 2}; empty when the tag differs.
std::map<std::string, double> figuresOf(const std::string& line, const std::string& tag) {
  std::map<std::string, double> figures;
  std::istringstream words(line);
  std::string word;
  if (!(words >> word) || word != tag) {
    return figures;
  }
  while (words >> word) {
    const auto equals = word.find('=');
    if (equals != std::string::npos) {
      figures[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
    }
  }
  return figures;
}

void BM_ThousandKeysAgainstThree(benchmark::State& state) {
  for (auto _ : state) {
    const auto few = figuresOf(runChild({"keys", "3"}), "keys");
    const auto many = figuresOf(runChild({"keys", "1000"}), "keys");
    if (few.empty() || many.empty()) {
      state.SkipWithError("a child reported nothing");
      return;
    }
    for (const auto& [name, value] : many) {
      state.counters[name + "_1000"] = value;
    }
    for (const char* name : {"rss_kb", "switch_ms", "switch_again_ms"}) {
      state.counters[std::string(name) + "_3"] = few.at(name);
    }
    state.counters["rss_ratio"] = many.at("rss_kb") / few.at("rss_kb");
  }
}
BENCHMARK(BM_ThousandKeysAgainstThree)->Unit(benchmark::kMillisecond)->Iterations(1);

int benchPairs() {
  const QByteArray pairsText = qgetenv("ZANVI_BENCH_PAIRS");
  return pairsText.isEmpty() ? 9 : std::max(1, pairsText.toInt());
}

// The first switch's CPU moves by a third from one child to the next: children of each kind
// are taken in turns, `ZANVI_BENCH_PAIRS` pairs, and the medians compared.
void BM_FirstKeysSwitchThousandAgainstThree(benchmark::State& state) {
  for (auto _ : state) {
    std::map<int, std::vector<double>> cpu;
    for (int pair = 0; pair < benchPairs(); ++pair) {
      for (int keys : pair % 2 ? std::vector{1000, 3} : std::vector{3, 1000}) {
        const auto figures = figuresOf(runChild({"switch", std::to_string(keys)}), "switch");
        if (figures.empty()) {
          state.SkipWithError("a child reported nothing");
          return;
        }
        cpu[keys].push_back(figures.at("switch_cpu_ms"));
      }
    }
    state.counters["switch_cpu_ms_3"] = median(cpu[3]);
    state.counters["switch_cpu_ms_1000"] = median(cpu[1000]);
    state.counters["switch_cpu_ratio"] = median(cpu[1000]) / median(cpu[3]);
  }
}
BENCHMARK(BM_FirstKeysSwitchThousandAgainstThree)->Unit(benchmark::kMillisecond)->Iterations(1);

// Home's idle figure is the mascot's frames, a percent or so of a core, and one child's figure
// moves by a quarter with the machine: children of each kind are taken in turns (3 then 1 000,
// then 1 000 then 3, ...), `ZANVI_BENCH_PAIRS` pairs (9 unless set: five still left a fifth
// of spread), and the medians compared.
void BM_HomeIdleThousandAgainstThree(benchmark::State& state) {
  for (auto _ : state) {
    std::map<int, std::vector<double>> idle;
    for (int pair = 0; pair < benchPairs(); ++pair) {
      for (int keys : pair % 2 ? std::vector{1000, 3} : std::vector{3, 1000}) {
        const auto figures = figuresOf(runChild({"home", std::to_string(keys)}), "home");
        if (figures.empty()) {
          state.SkipWithError("a child reported nothing");
          return;
        }
        idle[keys].push_back(figures.at("idle_home_pct"));
      }
    }
    state.counters["idle_home_pct_3"] = median(idle[3]);
    state.counters["idle_home_pct_1000"] = median(idle[1000]);
    // Idle figures sit near zero: the ratio is taken over a floor of 0.1 % of a core.
    state.counters["idle_home_ratio"] =
        std::max(median(idle[1000]), 0.1) / std::max(median(idle[3]), 0.1);
  }
}
BENCHMARK(BM_HomeIdleThousandAgainstThree)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportThousandLinks(benchmark::State& state) {
  for (auto _ : state) {
    const auto figures = figuresOf(runChild({"import"}), "import");
    if (figures.empty()) {
      state.SkipWithError("the child reported nothing");
      return;
    }
    for (const auto& [name, value] : figures) {
      state.counters[name] = value;
    }
  }
}
BENCHMARK(BM_ImportThousandLinks)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 2 MB line and a line of the field's whole limit pasted into the add-key field, beside one
// link's worth (120 characters), from children taken in turns: the ratios of the medians of
// the longest busy stretch while pasting and while deleting it all again.
void BM_LargePasteAgainstOneLink(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<int> lengths{120, 50000, 2 * 1024 * 1024};
    std::map<int, std::map<std::string, std::vector<double>>> seen;
    for (int pair = 0; pair < std::min(benchPairs(), 5); ++pair) {
      for (int length : lengths) {
        const auto figures = figuresOf(runChild({"paste", std::to_string(length)}), "paste");
        if (figures.empty()) {
          state.SkipWithError("a child reported nothing");
          return;
        }
        for (const auto& [name, value] : figures) {
          seen[length][name].push_back(value);
        }
      }
    }
    const auto figure = [&](int length, const char* name) { return median(seen[length][name]); };
    for (int length : lengths) {
      const std::string size = length == 120 ? "_link" : length == 50000 ? "_limit" : "_2mb";
      for (const char* name :
           {"paste_busy_ms", "delete_busy_ms", "paste_rss_kb", "left_rss_kb", "field_length"}) {
        state.counters[name + size] = figure(length, name);
      }
    }
    for (int length : {50000, 2 * 1024 * 1024}) {
      const std::string size = length == 50000 ? "_limit" : "_2mb";
      state.counters["paste_ratio" + size] =
          figure(length, "paste_busy_ms") / figure(120, "paste_busy_ms");
      state.counters["delete_ratio" + size] =
          figure(length, "delete_busy_ms") / figure(120, "delete_busy_ms");
    }
  }
}
BENCHMARK(BM_LargePasteAgainstOneLink)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    QGuiApplication app(argc, argv);
    const std::string mode = argv[2];
    if (mode == "keys" && argc == 4) {
      return childKeys(std::atoi(argv[3]));
    }
    if (mode == "home" && argc == 4) {
      return childHome(std::atoi(argv[3]));
    }
    if (mode == "switch" && argc == 4) {
      return childSwitch(std::atoi(argv[3]));
    }
    if (mode == "paste" && argc == 4) {
      return childPaste(std::atoi(argv[3]));
    }
    return childImport();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
