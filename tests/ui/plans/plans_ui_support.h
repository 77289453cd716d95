#pragma once

// Pieces the plans and mode sheet UI tests share: QML snippets run in the app's engine.

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

namespace zanvi::uitest {

// Positioners place their children when the window polishes, which a frame does; until then
// freshly shown buttons may overlap and a click lands on the wrong one.
inline void polish(QQuickWindow& window) {
  (void)window.grabWindow();
}

// Makes a QML object from `source` in the app's engine, resolving imports like the frame does.
inline std::unique_ptr<QObject> makeQml(QQmlEngine& engine, const QByteArray& source,
                                        const QVariantMap& properties = {}) {
  QQmlComponent component(&engine);
  component.setData(source, QUrl(QStringLiteral("qrc:/zanvi/app/qml/TestSnippet.qml")));
  std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
  if (!object) {
    qWarning("%s", qPrintable(component.errorString()));
  }
  return object;
}

// Opens the mode sheet the way the settings screen does. The returned opener must outlive the
// sheet: the sheet is made in its context. Null when it failed.
inline std::unique_ptr<QObject> openModeSheet(QQmlEngine& engine, const QVariantMap& helperStatus,
                                              bool vpnActive) {
  auto opener = makeQml(engine, R"(
import QtQuick
import "../theme"
import "../features/mode"
ModeSheetOpener {
    property var status
    property bool active
    function openNow() { open(status, active) }
})",
                        {{"status", helperStatus}, {"active", vpnActive}});
  if (!opener || !QMetaObject::invokeMethod(opener.get(), "openNow")) {
    return nullptr;
  }
  return opener;
}

// Stands in for the browser: QDesktopServices::setUrlHandler calls its `open(url)`.
inline std::unique_ptr<QObject> makeUrlRecorder(QQmlEngine& engine) {
  return makeQml(engine, R"(
import QtQuick
QtObject {
    property var urls: []
    function open(url: url) { urls = urls.concat([url.toString()]) }
})");
}

}  // namespace zanvi::uitest
