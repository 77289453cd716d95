// One application for all UI tests: offscreen, with a Russian system locale so that a first
// start shows the system language, and the window's fonts loaded from the app's resources.

#include <QGuiApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  qputenv("LANG", "ru_RU.UTF-8");
  qputenv("LC_ALL", "ru_RU.UTF-8");
  QGuiApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
