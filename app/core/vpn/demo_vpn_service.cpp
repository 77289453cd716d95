/*
 * Plays a connection on the clock: connect sets the state and enters run, which walks through two
 * phases, makes up an address and starts a one-second tick that reports changes. The totals are
 * not counted but computed from the elapsed time when stats is asked. Each connect, disconnect or
 * abandon moves the attempt number on, and run compares it after every sleep to learn that it has
 * been replaced.
 */
#include "app/core/vpn/demo_vpn_service.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace zanvi {

using namespace std::chrono_literals;

namespace {

constexpr auto kPhaseTime = 550ms;
constexpr qint64 kUpPerSecond = 12288;
constexpr qint64 kDownPerSecond = 40960;
constexpr qint64 kByteCap = 2147483648LL;

QString madeUpAddress(int third, int fourth) {
  return QStringLiteral("10.66.%1.%2").arg(third).arg(fourth);
}

}  // namespace

DemoVpnService::DemoVpnService(Clock& clock, std::uint32_t seed, QObject* parent)
    : VpnService(parent), _clock(clock), _random(seed) {}

ConnectPhase DemoVpnService::phase() const {
  // _phase keeps its last value once the connection is up, so it is passed on only while
  // connecting.
  return _state == VpnConnectionState::connecting ? _phase : ConnectPhase::none;
}

VpnSessionStats DemoVpnService::stats() const {
  if (_state != VpnConnectionState::connected || !_connectedAt) {
    return VpnSessionStats::zero();
  }
  VpnSessionStats stats;
  stats.elapsed = std::chrono::milliseconds(_connectedAt->msecsTo(_clock.now()));
  const qint64 seconds = stats.elapsed.count() / 1000;
  // A clock set back gives a negative elapsed time, which the lower bound turns into zero bytes;
  // ten seconds give 122880 up and 409600 down.
  stats.bytesUp = std::clamp(seconds * kUpPerSecond, qint64(0), kByteCap);
  stats.bytesDown = std::clamp(seconds * kDownPerSecond, qint64(0), kByteCap);
  stats.address = _address;
  return stats;
}

void DemoVpnService::setPhase(ConnectPhase phase) {
  _phase = phase;
  emit changed();
}

QCoro::Task<void> DemoVpnService::connect(ConnectRequest request) {
  _phase = ConnectPhase::none;
  _state = VpnConnectionState::connecting;
  _currentServer = std::move(request.server);
  _connectedAt.reset();
  _tick.reset();  // no redraws of an earlier connection while this one starts
  const std::uint64_t attempt = ++_attempt;
  emit changed();
  co_await run(attempt);
}

QCoro::Task<void> DemoVpnService::run(std::uint64_t attempt) {
  QPointer<DemoVpnService> self(this);
  for (ConnectPhase phase : {ConnectPhase::core, ConnectPhase::handshake}) {
    setPhase(phase);
    co_await _clock.sleep(kPhaseTime);
    // The object may be gone after the sleep, so self is tested before any member is read. The
    // attempt number tells a second connect from this one, since both are in the connecting state.
    if (!self || _state != VpnConnectionState::connecting || _attempt != attempt) {
      co_return;
    }
  }
  std::uniform_int_distribution<int> octet(0, 254);
  const int third = octet(_random);
  const int fourth = octet(_random);
  _connectedAt = _clock.now();
  _address = madeUpAddress(third, fourth);
  _state = VpnConnectionState::connected;
  _tick = _clock.every(1s, [this] { emit changed(); });
  emit changed();
}

QCoro::Task<void> DemoVpnService::disconnect() {
  forget();
  emit changed();
  co_return;
}

QCoro::Task<std::optional<int>> DemoVpnService::measureDelay(QString) {
  co_return std::nullopt;
}

void DemoVpnService::dispose() {
  _tick.reset();
}

void DemoVpnService::abandon() {
  forget();
}

void DemoVpnService::forget() {
  ++_attempt;  // whatever was under way is no longer current
  _tick.reset();
  _connectedAt.reset();
  _currentServer.reset();
  _state = VpnConnectionState::disconnected;
}

}  // namespace zanvi
