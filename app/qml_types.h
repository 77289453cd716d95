/*
 * Registers C++ classes with QML while keeping the registration apart from the classes. The
 * wrappers hold no data: the type registrar reads their macros, where QML_FOREIGN names the real
 * class and the others fix its QML name and how views may obtain it. Singletons with a create()
 * are reached through the asking engine's AppRoot, uncreatable types are handed out by other
 * objects, plain elements are built by the views, and records travel by value. The registration
 * needs the full class definitions, hence the long list of includes.
 */
#pragma once

// The C++ types the views use, declared for the QML type registrar of the module "Zanvi":
// the shared objects as singletons (one instance per root, found through the asking engine),
// the presenters (made only by the singleton Presenters) and the theme's painted items.

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "app/app_root.h"
#include "app/core/brand_info.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/ui/quick_ui_ports.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/vpn_service.h"
#include "app/features/auth/auth_state.h"
#include "app/features/auth/delete_account_presenter.h"
#include "app/features/auth/password_reset_presenter.h"
#include "app/features/auth/sign_in_presenter.h"
#include "app/features/auth/telegram_login_poller.h"
#include "app/features/home/connect_flow.h"
#include "app/features/home/home_presenter.h"
#include "app/features/mode/mode_sheet_presenter.h"
#include "app/features/plans/subscription_presenter.h"
#include "app/features/servers/keys_presenter.h"
#include "app/features/servers/server_link_presenter.h"
#include "app/features/servers/server_rows.h"
#include "app/features/servers/servers_presenter.h"
#include "app/features/servers/servers_state.h"
#include "app/features/settings/referral_presenter.h"
#include "app/features/settings/settings_presenter.h"
#include "app/features/shell/nav_state.h"
#include "app/features/shell/shell_controller.h"
#include "app/theme/edge_glow.h"
#include "app/theme/flood_surface.h"
#include "app/theme/key_focus.h"
#include "app/theme/line_icon.h"
#include "app/theme/mascot.h"
#include "app/theme/pixel_logo.h"
#include "app/wiring/presenters.h"

// Forward declarations are enough, as the engines appear here just as pointer parameters.
class QJSEngine;
class QQmlEngine;

namespace zanvi {

// The pattern for the shared singletons: Q_GADGET gives the wrapper a meta-object to carry the QML
// settings, QML_FOREIGN points them at the real class, and QML_SINGLETON lets views use the name
// directly instead of instantiating it.
struct AuthStateForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::AuthState)
  QML_NAMED_ELEMENT(AuthState)
  QML_SINGLETON

 public:
  // Qt recognises this factory by its exact name and signature, and the engine calls it when the
  // singleton is first needed. It has to stay under `public:` because Q_GADGET leaves the struct
  // in a private section, where the registration could not reach it.
  static AuthState* create(QQmlEngine* engine, QJSEngine*);
};

struct AppPrefsForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::AppPrefs)
  QML_NAMED_ELEMENT(AppPrefs)
  QML_SINGLETON

 public:
  static AppPrefs* create(QQmlEngine* engine, QJSEngine*);
};

struct AppFxForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::AppFx)
  QML_NAMED_ELEMENT(AppFx)
  QML_SINGLETON

 public:
  static AppFx* create(QQmlEngine* engine, QJSEngine*);
};

struct ServersStateForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ServersState)
  QML_NAMED_ELEMENT(ServersState)
  QML_SINGLETON

 public:
  static ServersState* create(QQmlEngine* engine, QJSEngine*);
};

struct ConnectFlowForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ConnectFlow)
  QML_NAMED_ELEMENT(ConnectFlow)
  QML_SINGLETON

 public:
  static ConnectFlow* create(QQmlEngine* engine, QJSEngine*);
};

struct NavStateForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::NavState)
  QML_NAMED_ELEMENT(NavState)
  QML_SINGLETON

 public:
  static NavState* create(QQmlEngine* engine, QJSEngine*);
};

struct ConsoleLogForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ConsoleLog)
  QML_NAMED_ELEMENT(ConsoleLog)
  QML_SINGLETON

 public:
  static ConsoleLog* create(QQmlEngine* engine, QJSEngine*);
};

struct VpnServiceForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::VpnService)
  QML_NAMED_ELEMENT(VpnService)
  QML_SINGLETON

 public:
  static VpnService* create(QQmlEngine* engine, QJSEngine*);
};

struct LForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::LQml)
  QML_NAMED_ELEMENT(L)
  QML_SINGLETON

 public:
  static LQml* create(QQmlEngine* engine, QJSEngine*);
};

struct UiPortsForeign {
  // The name in QML_NAMED_ELEMENT is what views write, and it need not match the class:
  // QuickUiPorts is UiPorts here, BrandInfo is Brand and LineIcon is Icon. Renaming the class
  // touches C++ alone, while changing the element name breaks the views that use it.
  Q_GADGET
  QML_FOREIGN(zanvi::QuickUiPorts)
  QML_NAMED_ELEMENT(UiPorts)
  QML_SINGLETON

 public:
  static QuickUiPorts* create(QQmlEngine* engine, QJSEngine*);
};

struct BrandForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::BrandInfo)
  QML_NAMED_ELEMENT(Brand)
  QML_SINGLETON

 public:
  static BrandInfo* create(QQmlEngine* engine, QJSEngine*);
};

struct ServersPresenterForeign {
  // Uncreatable types still need a QML name so that views can declare typed properties of them.
  // The string is the error text QML reports when a view tries to instantiate one.
  Q_GADGET
  QML_FOREIGN(zanvi::ServersPresenter)
  QML_NAMED_ELEMENT(ServersPresenter)
  QML_UNCREATABLE("made by Presenters")
};

// Handed out by SignInPresenter::telegramWaiting for the wait sheet.
struct TelegramLoginPollerForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::TelegramLoginPoller)
  QML_NAMED_ELEMENT(TelegramLoginPoller)
  QML_UNCREATABLE("made by SignInPresenter")
};

struct ServerLinkPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ServerLinkPresenter)
  QML_NAMED_ELEMENT(ServerLinkPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct KeysPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::KeysPresenter)
  QML_NAMED_ELEMENT(KeysPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct SignInPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::SignInPresenter)
  QML_NAMED_ELEMENT(SignInPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct PasswordResetPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::PasswordResetPresenter)
  QML_NAMED_ELEMENT(PasswordResetPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct DeleteAccountPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::DeleteAccountPresenter)
  QML_NAMED_ELEMENT(DeleteAccountPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct ReferralPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ReferralPresenter)
  QML_NAMED_ELEMENT(ReferralPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct SettingsPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::SettingsPresenter)
  QML_NAMED_ELEMENT(SettingsPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct SubscriptionPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::SubscriptionPresenter)
  QML_NAMED_ELEMENT(SubscriptionPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct ModeSheetPresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ModeSheetPresenter)
  QML_NAMED_ELEMENT(ModeSheetPresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct ShellControllerForeign {
  // Of the members ShellController itself declares, just the signal burst() is visible to QML;
  // start() and dispose() are neither slots nor invokable, so C++ has to call them.
  Q_GADGET
  QML_FOREIGN(zanvi::ShellController)
  QML_NAMED_ELEMENT(ShellController)
  QML_UNCREATABLE("made by Presenters")
};

struct HomePresenterForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::HomePresenter)
  QML_NAMED_ELEMENT(HomePresenter)
  QML_UNCREATABLE("made by Presenters")
};

struct FloodSurfaceForeign {
  // With neither QML_SINGLETON nor QML_UNCREATABLE, views build these items themselves, as many as
  // they like. The class must therefore be constructible without arguments, as EdgeGlow is through
  // its defaulted parent.
  Q_GADGET
  QML_FOREIGN(zanvi::FloodSurface)
  QML_NAMED_ELEMENT(FloodSurface)
};

struct EdgeGlowForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::EdgeGlow)
  QML_NAMED_ELEMENT(EdgeGlow)
};

struct MascotForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::Mascot)
  QML_NAMED_ELEMENT(Mascot)
};

struct LineIconForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::LineIcon)
  QML_NAMED_ELEMENT(Icon)
};

struct PixelLogoForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::PixelLogo)
  QML_NAMED_ELEMENT(PixelLogo)
};

// The tunnel's enumerations (VpnEnums.connected…), for the screens that compare by them.
namespace VpnEnumsForeign {
// A namespace cannot carry Q_GADGET, so Q_NAMESPACE supplies the meta-object for the QML macros.
// The enumerations themselves come from the meta-object of zanvi::vpn_enums.
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zanvi::vpn_enums)
QML_NAMED_ELEMENT(VpnEnums)
}  // namespace VpnEnumsForeign

// How the views show the connection (ConnectionLook.Green, ConnectionLook.Happy…).
namespace ConnectionLookForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zanvi::look_enums)
QML_NAMED_ELEMENT(ConnectionLook)
}  // namespace ConnectionLookForeign

// How the plans tab draws a card (PlanLook.Featured, PlanLook.Purchase…).
namespace PlanLookForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(zanvi::plan_enums)
QML_NAMED_ELEMENT(PlanLook)
}  // namespace PlanLookForeign

// The records the views read whole: typed properties instead of maps.
struct PlanCardForeign {
  // QML value types must have lowercase names, hence planCard beside PlanCard. A view holds such a
  // record by value, so there is no object ownership to settle as there is for the singletons.
  Q_GADGET
  QML_FOREIGN(zanvi::PlanCard)
  QML_VALUE_TYPE(planCard)
};

struct PeriodChipForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::PeriodChip)
  QML_VALUE_TYPE(periodChip)
};

struct RowTagForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::RowTag)
  QML_VALUE_TYPE(rowTag)
};

struct ConsoleLineForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::ConsoleLine)
  QML_VALUE_TYPE(consoleLine)
};

// The servers screen's sections: list models with a `count`.
struct ServerSearchFilterForeign {
  // Views can use an instance they are given and read its properties, but have no name with which
  // to declare or create one.
  Q_GADGET
  QML_FOREIGN(zanvi::ServerSearchFilter)
  QML_ANONYMOUS
};

struct KeyFocusForeign {
  // Has no create(), unlike the other singletons here, so the engine obtains the object from
  // KeyFocus itself and this wrapper does not consult AppRoot.
  Q_GADGET
  QML_FOREIGN(zanvi::KeyFocus)
  QML_NAMED_ELEMENT(KeyFocus)
  QML_SINGLETON
};

struct PresentersForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::Presenters)
  QML_NAMED_ELEMENT(Presenters)
  QML_SINGLETON

 public:
  // The result belongs to the calling engine, in contrast to the other factories here, whose
  // objects C++ keeps.
  static Presenters* create(QQmlEngine* engine, QJSEngine*);
};

struct AppRootForeign {
  Q_GADGET
  QML_FOREIGN(zanvi::AppRoot)
  QML_NAMED_ELEMENT(AppRoot)
  QML_SINGLETON

 public:
  static AppRoot* create(QQmlEngine* engine, QJSEngine*);
};

}  // namespace zanvi
