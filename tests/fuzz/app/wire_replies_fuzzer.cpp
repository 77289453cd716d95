// Every backend reply reader over arbitrary bytes: each must either read the body or raise
// WireError; any other exception, crash or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core/api/wire_replies.h"

namespace wire = zanvi::wire;

namespace {

template <typename Read>
void guarded(Read read) {
  try {
    read();
  } catch (const wire::WireError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto object = wire::decodeObject(body);
  (void)wire::errorText(object);
  (void)wire::readAuthReply(object);
  (void)wire::readAccountReply(object);
  guarded([&] { (void)wire::readServerList(body); });
  guarded([&] { (void)wire::readVpnLink(body); });
  guarded([&] {
    const wire::Json value = wire::decodeAny(body);
    guarded([&] { (void)wire::readInvoice(value); });
    guarded([&] { (void)wire::readReferrals(value); });
    guarded([&] { (void)wire::readTelegramStart(value); });
    guarded([&] { (void)wire::readTelegramPoll(value); });
  });
  return 0;
}
