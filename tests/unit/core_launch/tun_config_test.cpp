/*
 * Checks how the shipped tunnel configuration is fitted to one caller, and how the secrets in a
 * configuration are read and judged. TunnelConfigFor takes the template's text and a TunnelHop of
 * key, core path and optional user, and returns new text, or nullopt if it cannot fill the
 * template in. Checks on dumped JSON also fix the member order, which ordered_json keeps.
 */
#include "core_launch/tun_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core_launch/core_secrets.h"

namespace zanvi::core_launch {
namespace {

using Json = nlohmann::ordered_json;

// Base64 of 16 bytes, the key length that the hop's method 2022-blake3-aes-128-gcm takes.
constexpr std::string_view kKey = "q83vEjRWeJq83vEjRWeJqw==";

// A file that cannot be opened gives an empty string and no failure here; Json::parse throws on it
// later.
std::string shipped() {
  std::ifstream file(ZANVI_SHIPPED_TUN_CONFIG, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(TunConfig, KeysTheHopAndSendsOnlyTheCallersInstalledCoreDirect) {
  const auto text =
      TunnelConfigFor(shipped(), {std::string(kKey), "/opt/zanvivpn/zanvivpn-core", 1001});
  ASSERT_TRUE(text.has_value());
  const Json config = Json::parse(*text);
  EXPECT_EQ(config["log"]["level"], "warn") << "the root core's log names every destination";
  const Json& hop = config["outbounds"][0];
  EXPECT_EQ(hop.dump(),
            R"({"type":"shadowsocks","tag":"proxy-core","server":"127.0.0.1","server_port":20807,)"
            R"("method":"2022-blake3-aes-128-gcm","password":"q83vEjRWeJq83vEjRWeJqw=="})");
  const Json& rules = config["route"]["rules"];
  EXPECT_EQ(rules[0].dump(), R"({"action":"sniff"})");
  // Path and user stand in one rule, so both must match: the same program run by another user is
  // not sent direct.
  EXPECT_EQ(
      rules[1].dump(),
      R"({"process_path":["/opt/zanvivpn/zanvivpn-core"],"user_id":[1001],"outbound":"direct"})");
  int processRules = 0;
  for (const Json& rule : rules) {
    processRules += rule.contains("process_name") || rule.contains("process_path");
  }
  EXPECT_EQ(processRules, 1) << rules.dump();
  EXPECT_EQ(config["route"]["find_process"], true);
#ifdef __linux__
  // What it sends past the tunnel is marked, so that a kill switch's block lets it out.
  EXPECT_EQ(config["outbounds"][1]["tag"], "direct");
  EXPECT_EQ(config["outbounds"][1]["routing_mark"], 0x5a56);
#endif
  EXPECT_EQ(config["route"]["final"], "proxy-core");
  EXPECT_EQ(text->find("zanvivpn-core.exe"), std::string::npos);

  // Without a user (Windows) the path alone.
  const Json windows = Json::parse(
      *TunnelConfigFor(shipped(), {std::string(kKey), "C:\\Zanvi\\zanvivpn-core.exe", {}}));
  // With no user given, user_id is left out altogether, not written as an empty list.
  EXPECT_EQ(windows["route"]["rules"][1].dump(),
            R"({"process_path":["C:\\Zanvi\\zanvivpn-core.exe"],"outbound":"direct"})");
}

TEST(TunConfig, AnOldProcessNameRuleIsReplaced) {
  Json old = Json::parse(shipped());
  old["route"]["rules"].insert(
      old["route"]["rules"].begin() + 1,
      Json::parse(R"({"process_name":["zanvivpn-core"],"outbound":"direct"})"));
  const Json config = Json::parse(*TunnelConfigFor(old.dump(), {std::string(kKey), "/p/core", 5}));
  EXPECT_EQ(config["route"]["rules"].dump().find("process_name"), std::string::npos);
  // One more than the template, not two: the old rule inserted above is gone and a single new one
  // has been added.
  EXPECT_EQ(config["route"]["rules"].size(), Json::parse(shipped())["route"]["rules"].size() + 1);
}

TEST(TunConfig, RefusesWhatItCannotKey) {
  const TunnelHop good{std::string(kKey), "/p/core", 5};
  struct Case {
    const char* name;
    std::string text;
    TunnelHop hop;
  };
  // The first four rows pair a good hop with an unusable template, the last two the shipped
  // template with a bad hop, so one flaw alone explains each refusal.
  const Case cases[] = {
      {"not JSON", "{", good},
      {"no hop outbound", R"({"outbounds":[{"tag":"direct"}],"route":{"rules":[{}]}})", good},
      {"no rules", R"({"outbounds":[{"tag":"proxy-core"}],"route":{}})", good},
      {"empty rules", R"({"outbounds":[{"tag":"proxy-core"}],"route":{"rules":[]}})", good},
      {"a malformed key", shipped(), {"short", "/p/core", 5}},
      {"no proxy core", shipped(), {std::string(kKey), "", 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TunnelConfigFor(c.text, c.hop), std::nullopt) << c.name;
  }
}

TEST(CoreSecrets, ReadBackFromTheConfigurationText) {
  // The key sits in the second inbound, so it has to be found by the tag tunnel-in and not by
  // position.
  const auto secrets = core::ReadCoreSecrets(
      R"({"inbounds":[{"tag":"mixed-in"},{"tag":"tunnel-in","password":"k=="}],)"
      R"("experimental":{"clash_api":{"secret":"s3"}}})");
  EXPECT_EQ(secrets.controlSecret, "s3");
  EXPECT_EQ(secrets.tunnelKey, "k==");
  // Text that is no JSON, or has the wrong types inside, gives empty secrets and no exception.
  for (const char* text : {"", "[]", "{", R"({"inbounds":7,"experimental":{"clash_api":1}})"}) {
    const auto none = core::ReadCoreSecrets(text);
    EXPECT_EQ(none.controlSecret, "") << text;
    EXPECT_EQ(none.tunnelKey, "") << text;
  }
}

TEST(CoreSecrets, TunnelKeysAreBase64OfSixteenBytes) {
  // Sixteen bytes make 22 characters and "==". The last character carries two bits of data, and
  // its four low bits must be zero, as in w (110000).
  for (const char* key :
       {"q83vEjRWeJq83vEjRWeJqw==", "AAAAAAAAAAAAAAAAAAAAAA==", "////////////////////+w=="}) {
    EXPECT_TRUE(core::IsTunnelKey(key)) << key;
  }
  // In order: empty, one padding mark short, x (110001) with a stray low bit, the url-safe "-", a
  // trailing line feed, and 17 bytes.
  for (const char* key :
       {"", "q83vEjRWeJq83vEjRWeJqw=", "q83vEjRWeJq83vEjRWeJqx==", "q83vEjRWeJq83vEjRWeJ-w==",
        "q83vEjRWeJq83vEjRWeJqw==\n", "q83vEjRWeJq83vEjRWeJqwA="}) {
    EXPECT_FALSE(core::IsTunnelKey(key)) << key;
  }
}

}  // namespace
}  // namespace zanvi::core_launch
