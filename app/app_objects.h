#pragma once

// The app's shared objects, one set per root, made by the root's start-up sequence and kept
// for the whole run. Presenter factories (app/wiring/) build their screens' logic over
// them.

#include <QObject>
#include <QString>

#include <memory>

#include "app/core/brand_info.h"
#include "app/core/clock.h"
#include "app/core/fx/app_fx.h"
#include "app/core/fx/qt_sound_port.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/core/storage/token_storage.h"
#include "app/core/ui/quick_ui_ports.h"
#include "app/core/ui/view_context.h"
#include "app/core/vpn/console_log.h"
#include "app/core/vpn/demo_vpn_service.h"
#include "app/core/vpn/desktop_bridge.h"
#include "app/core/vpn/desktop_channel.h"
#include "app/core/vpn/desktop_vless_service.h"
#include "app/core/vpn/vpn_switch.h"
#include "app/features/auth/auth_state.h"
#include "app/features/home/connect_flow.h"
#include "app/features/servers/servers_state.h"
#include "app/features/shell/nav_state.h"
#include "engine/build_settings.h"

namespace zanvi {

struct AppObjects {
  BuildSettings settings = BuildSettings::defaults();
  std::unique_ptr<AppPrefs> prefs;
  std::unique_ptr<SoundPort> sound;
  DesktopHapticPort haptics;
  std::unique_ptr<AppFx> fx;
  std::unique_ptr<SecureStore> secureStore;
  std::unique_ptr<TokenStorage> tokens;
  std::unique_ptr<AuthState> auth;
  std::unique_ptr<CustomKeysStore> customKeys;
  std::unique_ptr<ServersState> servers;
  std::unique_ptr<DesktopChannel> channel;
  std::unique_ptr<DesktopBridge> bridge;
  // Only `vpn` is handed out: the real and demo services stand behind it.
  std::unique_ptr<DesktopVlessService> realVpn;
  std::unique_ptr<DemoVpnService> demoVpn;
  std::unique_ptr<VpnSwitch> vpn;
  std::unique_ptr<ConsoleLog> console;
  std::unique_ptr<NavState> nav;
  std::unique_ptr<QuickUiPorts> ui;
  std::unique_ptr<ConnectFlow> flow;
  std::unique_ptr<LQml> l;
  std::unique_ptr<BrandInfo> brand;
  Clock* clock = nullptr;
  // Set once the start's own work is under way (the stores loaded, the first frame out, the
  // server list asked for): an activation of the application after that is a resume.
  bool started = false;
};

// A QML item counts as shown while it is attached to a window.
ViewContextPtr viewContextFor(QObject* item);

}  // namespace zanvi
