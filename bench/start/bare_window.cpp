// A bare Qt Quick window process: what the start benchmark measures the whole program
// against. It loads the app's font files, shows one window with a line of text in each family
// and marks its stages the way the program does ("main", "toolkit", "fonts", "window",
// "frame"; see app/core/start_trace.h). It links Qt Quick and nothing of the app.

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

#include "app/core/start_trace.h"

int main(int argc, char** argv) {
  using zanvi::startTrace::mark;
  mark("main");
  QGuiApplication app(argc, argv);
  mark("toolkit");
  for (QDirIterator fonts(QStringLiteral(":/fonts")); fonts.hasNext();) {
    QFontDatabase::addApplicationFont(fonts.next());
  }
  mark("fonts");
  QQmlApplicationEngine engine(QUrl(QStringLiteral("qrc:/bare_window.qml")));
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  if (window == nullptr) {
    std::fprintf(stderr, "bare_window: no window\n");
    return 1;
  }
  mark("window");
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window, [] { mark("frame"); }, Qt::SingleShotConnection);
  return QGuiApplication::exec();
}
