// The kill switch on Linux: a table of our own in nftables, fed to `nft -f -` on standard
// input (the rules name only canonical addresses; nothing from a caller reaches a command
// line). The table is the block's only record: rules are not saved, so a reboot ends it.

#include <unistd.h>

#include <chrono>

#include "os/linux/run_command.h"
#include "service/block_rules.h"
#include "service/internet_block.h"

namespace zanvi::service {

namespace {

using namespace std::chrono_literals;

constexpr auto kNftLimit = 10s;

// The system's nft, never one found on a caller's PATH.
const char* nftProgram() {
  for (const char* path : {"/usr/sbin/nft", "/sbin/nft"}) {
    if (::access(path, X_OK) == 0) {
      return path;
    }
  }
  return nullptr;
}

class NftBlock : public InternetBlock {
 public:
  bool block(const core_launch::BlockExceptions& exceptions, std::string& failure) override {
    const char* nft = nftProgram();
    if (nft == nullptr) {
      failure = "не найдена программа nft (пакет nftables) — переустановите пакет zanvivpn.";
      return false;
    }
    const std::string ruleset = NftBlockRuleset(exceptions);
    const auto run = os::posix::runCommand({nft, "-f", "-"}, kNftLimit, false, &ruleset);
    if (run.exitCode != 0) {
      failure = "nftables не принял правила блокировки (код " +
                (run.exitCode ? std::to_string(*run.exitCode) : std::string("—")) + ").";
      return false;
    }
    return true;
  }

  bool lift() override {
    const char* nft = nftProgram();
    if (nft == nullptr) {
      return true;  // without nft no table of ours can have been made
    }
    const std::string ruleset = NftLiftRuleset();
    return os::posix::runCommand({nft, "-f", "-"}, kNftLimit, false, &ruleset).exitCode == 0;
  }

  bool present() override {
    const char* nft = nftProgram();
    return nft != nullptr &&
           os::posix::runCommand({nft, "list", "table", "inet", std::string(kBlockTable)},
                                 kNftLimit, false)
                   .exitCode == 0;
  }
};

}  // namespace

std::unique_ptr<InternetBlock> SystemInternetBlock(const std::string&) {
  return std::make_unique<NftBlock>();
}

}  // namespace zanvi::service
