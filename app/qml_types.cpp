/*
 * Supplies the QML engine with the C++ objects behind the singletons declared in qml_types.h. A
 * create() finds the application's object set through the engine that asks, so an engine is
 * answered from its own root. The shared objects pass through keptByCpp on the way out, which
 * leaves their deletion to C++. Presenters is the exception: it is built on request and handed
 * over to the engine.
 */
#include "app/qml_types.h"

#include <QQmlEngine>

#include "app/app_objects.h"

namespace zanvi {

namespace {

// The engine's root keeps the object for the whole run: QML must never delete it.
template <typename T>
T* keptByCpp(T* object) {
  // Must happen before the engine receives the pointer: it takes ownership of what a create()
  // returns unless told otherwise, and would later delete an object that C++ still holds.
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  return object;
}

}  // namespace

AuthState* AuthStateForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<AuthState>(AppRoot::objectsOf(engine).auth.get());
}

AppPrefs* AppPrefsForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<AppPrefs>(AppRoot::objectsOf(engine).prefs.get());
}

AppFx* AppFxForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<AppFx>(AppRoot::objectsOf(engine).fx.get());
}

ServersState* ServersStateForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<ServersState>(AppRoot::objectsOf(engine).servers.get());
}

ConnectFlow* ConnectFlowForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<ConnectFlow>(AppRoot::objectsOf(engine).flow.get());
}

NavState* NavStateForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<NavState>(AppRoot::objectsOf(engine).nav.get());
}

ConsoleLog* ConsoleLogForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<ConsoleLog>(AppRoot::objectsOf(engine).console.get());
}

VpnService* VpnServiceForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<VpnService>(AppRoot::objectsOf(engine).vpn.get());
}

LQml* LForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<LQml>(AppRoot::objectsOf(engine).l.get());
}

QuickUiPorts* UiPortsForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<QuickUiPorts>(AppRoot::objectsOf(engine).ui.get());
}

BrandInfo* BrandForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp<BrandInfo>(AppRoot::objectsOf(engine).brand.get());
}

// One per engine, which owns it.
Presenters* PresentersForeign::create(QQmlEngine* engine, QJSEngine*) {
  // Goes without keptByCpp because nothing in C++ keeps this pointer; marking it as owned by C++
  // would leak it.
  return new Presenters(AppRoot::objectsOf(engine));
}

AppRoot* AppRootForeign::create(QQmlEngine* engine, QJSEngine*) {
  return keptByCpp(AppRoot::of(engine));
}

}  // namespace zanvi
