#pragma once

// The full-tunnel core's configuration for one connect: the shipped sing-box-tun.json with the
// hop into the caller's proxy core keyed, and the one program allowed past the tunnel named.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zanvi::core_launch {

// Linux: the mark on every connection the full-tunnel core makes past its tunnel (to the VPN
// server for the proxy core, to the local network): the kill switch's block lets marked packets
// out, so it holds nothing back while the tunnel runs and everything once it is gone.
inline constexpr std::uint32_t kTunnelDirectMark = 0x5a56;

struct TunnelHop {
  std::string key;                      // the proxy core's tunnel inbound key (core::IsTunnelKey)
  std::string proxyCorePath;            // the installed proxy core: its connections go direct
  std::optional<std::uint32_t> userId;  // and only the caller's own (Linux)
};

// The shipped text with the "proxy-core" outbound keyed to the hop and a direct rule for
// `proxyCorePath` (and `userId`) right after the first rule, replacing any process rule the
// text had. nullopt when the text is not the shipped form (no JSON, no "proxy-core" outbound,
// no rules) or the key is malformed: the caller then refuses to start.
std::optional<std::string> TunnelConfigFor(std::string_view shippedText, const TunnelHop& hop);

// What a start says when TunnelConfigFor refuses the shipped file at `path`.
std::string TunConfigUnusableText(const std::string& path);

}  // namespace zanvi::core_launch
