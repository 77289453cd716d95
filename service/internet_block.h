#pragma once

// The kill switch's hold on the system firewall: one block of ours, made, replaced and lifted
// as a whole. It lives in the system, not in this process: it outlives a crash of the service
// (the next service finds it, present()) and ends with a reboot. On Linux an nftables table,
// on Windows filters of the Windows Filtering Platform; their rules are block_rules'.

#include <memory>
#include <string>

#include "core_launch/internet_block.h"

namespace zanvi::service {

class InternetBlock {
 public:
  virtual ~InternetBlock() = default;
  // Makes the block, or replaces ours in one step; false when the system refused it (and
  // `failure` says why, for the app), leaving whatever was there before.
  virtual bool block(const core_launch::BlockExceptions& exceptions, std::string& failure) = 0;
  // Removes ours; true when none remains.
  virtual bool lift() = 0;
  // Whether a block of ours is in the system.
  virtual bool present() = 0;
};

// The system's firewall; what the full-tunnel core `tunnelCoreProgram` sends past its tunnel
// passes while it runs (Linux: by the mark its configuration gives it).
std::unique_ptr<InternetBlock> SystemInternetBlock(const std::string& tunnelCoreProgram);

}  // namespace zanvi::service
