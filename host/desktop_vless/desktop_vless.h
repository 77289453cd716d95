#pragma once

// The host's end of the desktop channel (channel/desktop_vless_protocol.h):
// answers the app's ten methods, pushes the "log" and "exited" events, and runs tunnel
// work in order on one serial worker and the probes on detached threads.
// Everything the app sees leaves from the UI thread.

#include <functional>
#include <memory>

#include "channel/binary_messenger.h"
#include "host/desktop_vless/host_config.h"
#include "host/desktop_vless/ui_loop.h"

namespace zanvi::host {

class DesktopVlessModule {
 public:
  // RegisterDesktopVless: installs the channel handler on `messenger`. With a
  // UI loop, work runs on the worker and detached threads and the health tick
  // runs every config.healthPeriod; without one (nullptr), every call is
  // served on the calling thread and no events are sent.
  DesktopVlessModule(channel::BinaryMessenger& messenger, std::shared_ptr<UiLoop> ui,
                     HostConfig config);
  // Shuts the channel down if that has not happened yet and ends the worker.
  ~DesktopVlessModule();
  DesktopVlessModule(const DesktopVlessModule&) = delete;
  DesktopVlessModule& operator=(const DesktopVlessModule&) = delete;

  // ShutdownChannel: waits for running tunnel work, stops everything, and
  // from then on answers nothing and sends no events. UI thread.
  void shutdownChannel();

  // Queues `work` on the serial worker, behind only what is already queued: the start's
  // stale-proxy repair, done off the UI thread yet before any call can set the proxy.
  void queueSerial(std::function<void()> work);

  class Core;

 private:
  std::shared_ptr<Core> core_;
};

// Creates the module for the main window; it lives as long as the window.
std::unique_ptr<DesktopVlessModule> RegisterDesktopVless(channel::BinaryMessenger& messenger,
                                                         std::shared_ptr<UiLoop> ui,
                                                         HostConfig config);

}  // namespace zanvi::host
