/*
 * Puts two services behind one object: a flag picks the active one, calls and change signals
 * follow it, and connect alone moves it.
 */
#include "app/core/vpn/vpn_switch.h"

#include <utility>

#include "app/core/vpn/demo_vpn_service.h"
#include "app/core/vpn/desktop_vless_service.h"

namespace zanvi {

VpnSwitch::VpnSwitch(DesktopVlessService& real, DemoVpnService& demo, QObject* parent)
    : VpnService(parent), _real(real), _demo(demo) {
  // Both services stay connected for life; the flag is tested at each signal, so the inactive
  // one's changes are not passed on.
  QObject::connect(&_real, &VpnService::changed, this, [this] {
    if (!_demoActive) {
      emit changed();
    }
  });
  QObject::connect(&_demo, &VpnService::changed, this, [this] {
    if (_demoActive) {
      emit changed();
    }
  });
  _real.setOnLog([this](const QString& text, ConsoleTone tone) { log(text, tone); });
}

VpnSwitch::~VpnSwitch() {
  // The sink captures this object while the real service is only referenced, so it must be emptied
  // before this object goes.
  _real.setOnLog({});
}

const VpnService& VpnSwitch::active() const {
  if (_demoActive) {
    return _demo;
  }
  return _real;
}

VpnService& VpnSwitch::active() {
  if (_demoActive) {
    return _demo;
  }
  return _real;
}

QCoro::Task<void> VpnSwitch::connect(ConnectRequest request) {
  const bool demo = request.demo();
  if (demo != _demoActive) {
    if (_demoActive) {
      _demo.abandon();
    } else {
      _real.abandon();
    }
    // Flipped only after the old service is abandoned, so changes that one emits meanwhile still
    // pass through.
    _demoActive = demo;
  }
  // The chosen service reports its start at once, through this object now.
  return active().connect(std::move(request));
}

bool VpnSwitch::internetBlocked() const {
  return !_demoActive && _real.internetBlocked();
}

// Goes to the real service even while the demo is active.
QCoro::Task<bool> VpnSwitch::liftBlock() {
  return _real.liftBlock();
}

QCoro::Task<void> VpnSwitch::disconnect() {
  return active().disconnect();
}

QCoro::Task<std::optional<int>> VpnSwitch::measureDelay(QString link) {
  return _real.measureDelay(std::move(link));
}

void VpnSwitch::dispose() {
  _real.dispose();
  _demo.dispose();
}

}  // namespace zanvi
