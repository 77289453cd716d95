// The kill switch on Windows: filters of the Windows Filtering Platform in a sublayer of our
// own, added in a session that is not dynamic and without the persistent flag, so they outlive
// the service (a crash leaves the block for the restarted service to find) but not a restart
// of the filtering engine, which a reboot is. Every filter, the sublayer and the provider have
// fixed keys: a lift removes them all, also what a crashed service left.

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
#include <fwpmu.h>
// clang-format on

#include <vector>

#include "os/win32/win_util.h"
#include "service/block_rules.h"
#include "service/internet_block.h"

#ifdef _MSC_VER
#pragma comment(lib, "fwpuclnt.lib")
#endif

namespace zanvi::service {

namespace {

// {5a1f3e2c-8b7d-4c61-9e0a-2f6d4b8c1a01} and on: the provider, the sublayer, the filters.
constexpr GUID kProviderKey = {
    0x5a1f3e2c, 0x8b7d, 0x4c61, {0x9e, 0x0a, 0x2f, 0x6d, 0x4b, 0x8c, 0x1a, 0x01}};
constexpr GUID kSublayerKey = {
    0x5a1f3e2c, 0x8b7d, 0x4c61, {0x9e, 0x0a, 0x2f, 0x6d, 0x4b, 0x8c, 0x1a, 0x02}};
constexpr GUID kFilterKeyBase = {
    0x5a1f3e2c, 0x8b7d, 0x4c61, {0x9e, 0x0a, 0x2f, 0x6d, 0x4b, 0x8c, 0x1b, 0x00}};

// The platform's own layers and condition fields, as Windows' fwpmu.h documents them (MinGW's
// header declares the functions and types but not these keys).
constexpr GUID kLayerConnectV4 = {
    0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
constexpr GUID kLayerConnectV6 = {
    0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
constexpr GUID kLayerAcceptV4 = {
    0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
constexpr GUID kLayerAcceptV6 = {
    0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
constexpr GUID kConditionFlags = {
    0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
constexpr GUID kConditionLocalAddress = {
    0xd9ee00de, 0xc1ef, 0x4617, {0xbf, 0xe3, 0xff, 0xd8, 0xf5, 0xa0, 0x89, 0x57}};
constexpr GUID kConditionRemoteAddress = {
    0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
constexpr GUID kConditionAppId = {
    0xd78e1e87, 0x8644, 0x4ea5, {0x94, 0x37, 0xd8, 0x09, 0xec, 0xef, 0xc9, 0x71}};

wchar_t kName[] = L"Zanvi VPN kill switch";

GUID filterKey(std::size_t index) {
  GUID key = kFilterKeyBase;
  key.Data4[7] = static_cast<unsigned char>(index);
  return key;
}

const GUID& layerKey(WfpFilter::Layer layer) {
  switch (layer) {
    case WfpFilter::Layer::connectV4:
      return kLayerConnectV4;
    case WfpFilter::Layer::connectV6:
      return kLayerConnectV6;
    case WfpFilter::Layer::acceptV4:
      return kLayerAcceptV4;
    case WfpFilter::Layer::acceptV6:
      break;
  }
  return kLayerAcceptV6;
}

// The engine, closed on every path; a session that is not dynamic, so what it adds stays.
class Engine {
 public:
  Engine() {
    FWPM_SESSION0 session{};
    if (::FwpmEngineOpen0(nullptr, RPC_C_AUTHN_WINNT, nullptr, &session, &handle_) !=
        ERROR_SUCCESS) {
      handle_ = nullptr;
    }
  }
  ~Engine() {
    if (handle_ != nullptr) {
      ::FwpmEngineClose0(handle_);
    }
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

bool ok(DWORD result, DWORD alsoFine = ERROR_SUCCESS) {
  return result == ERROR_SUCCESS || result == alsoFine;
}

// Our filters, sublayer and provider; what is not there is no failure.
bool removeOurs(HANDLE engine) {
  bool removed = true;
  for (std::size_t i = 0; i < kMaxWfpFilters; ++i) {
    const GUID key = filterKey(i);
    removed &=
        ok(::FwpmFilterDeleteByKey0(engine, &key), static_cast<DWORD>(FWP_E_FILTER_NOT_FOUND));
  }
  removed &= ok(::FwpmSubLayerDeleteByKey0(engine, &kSublayerKey),
                static_cast<DWORD>(FWP_E_SUBLAYER_NOT_FOUND));
  removed &= ok(::FwpmProviderDeleteByKey0(engine, &kProviderKey),
                static_cast<DWORD>(FWP_E_PROVIDER_NOT_FOUND));
  return removed;
}

// One filter's condition and the address data it points to.
struct Condition {
  FWPM_FILTER_CONDITION0 condition{};
  FWP_V4_ADDR_AND_MASK v4{};
  FWP_V6_ADDR_AND_MASK v6{};
};

bool fillAddress(Condition& out, const WfpFilter& filter) {
  out.condition.fieldKey = filter.match == WfpFilter::Match::localAddress ? kConditionLocalAddress
                                                                          : kConditionRemoteAddress;
  out.condition.matchType = FWP_MATCH_EQUAL;
  if (core_launch::IsIpv6(filter.address)) {
    if (::inet_pton(AF_INET6, filter.address.c_str(), out.v6.addr) != 1) {
      return false;
    }
    out.v6.prefixLength = filter.prefix;
    out.condition.conditionValue.type = FWP_V6_ADDR_MASK;
    out.condition.conditionValue.v6AddrMask = &out.v6;
    return true;
  }
  IN_ADDR address{};
  if (::inet_pton(AF_INET, filter.address.c_str(), &address) != 1) {
    return false;
  }
  out.v4.addr = ::ntohl(address.S_un.S_addr);
  out.v4.mask = filter.prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - filter.prefix);
  out.condition.conditionValue.type = FWP_V4_ADDR_MASK;
  out.condition.conditionValue.v4AddrMask = &out.v4;
  return true;
}

bool addFilter(HANDLE engine, const WfpFilter& filter, std::size_t index) {
  Condition condition;
  UINT32 conditions = 1;
  // The application's identifier, freed on every path.
  struct AppId {
    FWP_BYTE_BLOB* blob = nullptr;
    ~AppId() {
      if (blob != nullptr) {
        ::FwpmFreeMemory0(reinterpret_cast<void**>(&blob));
      }
    }
  } appId;
  switch (filter.match) {
    case WfpFilter::Match::everything:
      conditions = 0;
      break;
    case WfpFilter::Match::loopback:
      condition.condition.fieldKey = kConditionFlags;
      condition.condition.matchType = FWP_MATCH_FLAGS_ANY_SET;
      condition.condition.conditionValue.type = FWP_UINT32;
      condition.condition.conditionValue.uint32 = FWP_CONDITION_FLAG_IS_LOOPBACK;
      break;
    case WfpFilter::Match::localAddress:
    case WfpFilter::Match::remoteAddress:
      if (!fillAddress(condition, filter)) {
        return false;
      }
      break;
    case WfpFilter::Match::application:
      if (::FwpmGetAppIdFromFileName0(os::win32::widen(filter.address).c_str(), &appId.blob) !=
          ERROR_SUCCESS) {
        return false;
      }
      condition.condition.fieldKey = kConditionAppId;
      condition.condition.matchType = FWP_MATCH_EQUAL;
      condition.condition.conditionValue.type = FWP_BYTE_BLOB_TYPE;
      condition.condition.conditionValue.byteBlob = appId.blob;
      break;
  }
  GUID provider = kProviderKey;
  FWPM_FILTER0 added{};
  added.filterKey = filterKey(index);
  added.displayData.name = kName;
  added.providerKey = &provider;
  added.layerKey = layerKey(filter.layer);
  added.subLayerKey = kSublayerKey;
  added.weight.type = FWP_UINT8;
  added.weight.uint8 = filter.weight;
  added.numFilterConditions = conditions;
  added.filterCondition = conditions == 0 ? nullptr : &condition.condition;
  added.action.type = filter.permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
  return ::FwpmFilterAdd0(engine, &added, nullptr, nullptr) == ERROR_SUCCESS;
}

bool addAll(HANDLE engine, const std::vector<WfpFilter>& filters) {
  FWPM_PROVIDER0 provider{};
  provider.providerKey = kProviderKey;
  provider.displayData.name = kName;
  FWPM_SUBLAYER0 sublayer{};
  sublayer.subLayerKey = kSublayerKey;
  sublayer.displayData.name = kName;
  GUID providerKey = kProviderKey;
  sublayer.providerKey = &providerKey;
  sublayer.weight = 0xFFFF;  // evaluated first among the sublayers
  if (::FwpmProviderAdd0(engine, &provider, nullptr) != ERROR_SUCCESS ||
      ::FwpmSubLayerAdd0(engine, &sublayer, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (!addFilter(engine, filters[i], i)) {
      return false;
    }
  }
  return true;
}

class WfpBlock : public InternetBlock {
 public:
  explicit WfpBlock(std::string tunnelCoreProgram)
      : tunnelCoreProgram_(std::move(tunnelCoreProgram)) {}

  bool block(const core_launch::BlockExceptions& exceptions, std::string& failure) override {
    const auto filters = WfpBlockFilters(exceptions, tunnelCoreProgram_);
    Engine engine;
    if (engine.get() == nullptr || filters.size() > kMaxWfpFilters ||
        ::FwpmTransactionBegin0(engine.get(), 0) != ERROR_SUCCESS) {
      failure = "Служба фильтрации Windows недоступна — блокировка интернета не включена.";
      return false;
    }
    // The old block goes and the new one comes in one transaction: no gap between them.
    if (!removeOurs(engine.get()) || !addAll(engine.get(), filters) ||
        ::FwpmTransactionCommit0(engine.get()) != ERROR_SUCCESS) {
      ::FwpmTransactionAbort0(engine.get());
      failure = "Служба фильтрации Windows не приняла правила блокировки интернета.";
      return false;
    }
    return true;
  }

  bool lift() override {
    Engine engine;
    if (engine.get() == nullptr || ::FwpmTransactionBegin0(engine.get(), 0) != ERROR_SUCCESS) {
      return false;
    }
    if (!removeOurs(engine.get()) || ::FwpmTransactionCommit0(engine.get()) != ERROR_SUCCESS) {
      ::FwpmTransactionAbort0(engine.get());
      return false;
    }
    return true;
  }

  bool present() override {
    Engine engine;
    FWPM_SUBLAYER0* sublayer = nullptr;
    if (engine.get() == nullptr ||
        ::FwpmSubLayerGetByKey0(engine.get(), &kSublayerKey, &sublayer) != ERROR_SUCCESS) {
      return false;
    }
    ::FwpmFreeMemory0(reinterpret_cast<void**>(&sublayer));
    return true;
  }

 private:
  std::string tunnelCoreProgram_;
};

}  // namespace

std::unique_ptr<InternetBlock> SystemInternetBlock(const std::string& tunnelCoreProgram) {
  return std::make_unique<WfpBlock>(tunnelCoreProgram);
}

}  // namespace zanvi::service
