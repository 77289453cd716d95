/*
 * Runs the network probes against a local mock backend and checks the verdict they reach. The
 * first test feeds reachability counts straight into the verdict function; the fixture's tests
 * configure replies with serve() and let a whole WhitelistProbe run produce those counts. The last
 * test uses the same backend to find which rule-set files cannot be fetched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/net/rule_set_probe.h"
#include "app/core/net/whitelist_probe.h"
#include "unit/app/support/account_test_support.h"

namespace zanvi::testing {
namespace {

using std::chrono::milliseconds;

// The first three fields count the targets of each group that answered; the table goes up to 3, 3
// and 1.
struct VerdictCase {
  int domestic, foreign, blocked;
  NetVerdict verdict;
};

TEST(NetVerdictTable, FirstMatchingRuleDecides) {
  // Order matters where rules overlap. With no domestic or foreign answer the result is noInternet
  // even if a blocked target answered, and domestic answers without foreign ones mean whitelist,
  // again whatever blocked says. Only then does a blocked answer mean vpnOrAbroad. Otherwise three
  // foreign answers are normal and fewer are partial.
  const VerdictCase cases[] = {
      {0, 0, 0, NetVerdict::noInternet},  {3, 0, 0, NetVerdict::whitelist},
      {1, 0, 0, NetVerdict::whitelist},   {0, 0, 1, NetVerdict::noInternet},
      {3, 3, 1, NetVerdict::vpnOrAbroad}, {0, 1, 1, NetVerdict::vpnOrAbroad},
      {3, 2, 0, NetVerdict::partial},     {0, 1, 0, NetVerdict::partial},
      {3, 3, 0, NetVerdict::normal},      {3, 0, 1, NetVerdict::whitelist},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WhitelistProbe::verdict(c.domestic, c.foreign, c.blocked), c.verdict)
        << c.domestic << c.foreign << c.blocked;
  }
}

class NetworkProbeTest : public ::testing::Test {
 protected:
  NetworkProbeTest() { ensureApp(); }

  // Serves the probe targets; each flag turns one on.
  void serve(bool domestic, bool backendUp, int speedBytes, int codeBytes, bool blocked) {
    // An unreachable domestic target is played by an empty reply delayed for 2000 ms, so a probe
    // with a shorter limit gives up first.
    for (const char* path : {"/search/", "/state/", "/social/"}) {
      backend.serveStatic(path, domestic ? MockReply{200, "<html>ok</html>", "text/html"}
                                         : MockReply{200, "", "text/html", milliseconds(2000)});
    }
    backend.script("GET", "/servers", backendUp ? MockReply{200, "{}"} : MockReply{500, ""});
    backend.serveStatic("/speed/__down",
                        {200, std::string(speedBytes, 'x'), "application/octet-stream"});
    // The status follows the size: 40000 bytes come with 200, while 2048 or 0 bytes come with 404.
    backend.serveStatic("/code/", {codeBytes > 20000 ? 200 : 404, std::string(codeBytes, 'c'),
                                   "application/octet-stream"});
    backend.serveStatic("/blocked/",
                        blocked ? MockReply{200, std::string(9000, 'b'), "application/octet-stream"}
                                : MockReply{404, "", "text/html"});
  }

  // Targets that answer do so well inside the default limit, however loaded the machine; only
  // the case of silent targets waits for a limit to pass.
  NetVerdict probe(milliseconds limit = milliseconds(10000)) {
    WhitelistProbe p(settingsFor(backend), limit);
    const NetVerdict verdict = run(p.run());
    p.close();
    return verdict;
  }

  MockBackend backend;
};

TEST_F(NetworkProbeTest, OnlyDomesticAnswersMeansWhitelist) {
  serve(true, false, 0, 0, false);
  EXPECT_EQ(probe(), NetVerdict::whitelist);
}

TEST_F(NetworkProbeTest, EverythingAnswersMeansVpnOrAbroad) {
  serve(true, true, 131072, 40000, true);
  EXPECT_EQ(probe(), NetVerdict::vpnOrAbroad);
}

TEST_F(NetworkProbeTest, ShortPagesCountAsUnreachable) {
  // The backend, the speed test and the code host are the three foreign targets. Losing one leaves
  // 2 of 3, which is partial. Each later serve() call replaces the replies for the next probe.
  serve(true, true, 65535, 40000, false);  // speed test one byte short
  EXPECT_EQ(probe(), NetVerdict::partial);
  serve(true, true, 131072, 2048, false);  // a 2 KB error page from the code host
  EXPECT_EQ(probe(), NetVerdict::partial);
  serve(true, true, 131072, 40000, false);  // a 40 KB page counts, whatever its status
  EXPECT_EQ(probe(), NetVerdict::normal);
  const auto requests = backend.requests();
  // The range is inclusive, so 0-131071 asks for 131072 bytes, the full size of the speed body.
  EXPECT_EQ(requests.back().header("Range"), "bytes=0-131071");
}

TEST_F(NetworkProbeTest, SilentTargetsTimeOut) {
  serve(false, false, 0, 0, false);
  EXPECT_EQ(probe(milliseconds(300)), NetVerdict::noInternet);
}

TEST_F(NetworkProbeTest, RuleSetReachability) {
  const std::string base = backend.baseUrl() + "/rules";
  const std::vector<RuleSet>& sets = RuleSets::all();
  // Mock replies are registered by path, so the backend's address is cut off the front of the full
  // URL.
  auto path = [&](std::size_t i) { return sets[i].url(base).substr(backend.baseUrl().size()); };
  const std::string file(4096, 's');
  backend.serveStatic(path(0), {200, file, "application/octet-stream"});  // ignores the range
  backend.serveStatic(path(1), {200, file, "application/octet-stream", milliseconds(0), true});
  backend.serveStatic(path(2), {404, "", "text/plain"});
  auto missing = run(unreachableRuleSets(base, milliseconds(300)));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].tag(), "geoip-ru-blocked-community");
  // Only the first 1024 of the file's 4096 bytes are requested, enough to tell that it can be
  // reached.
  EXPECT_EQ(backend.requests().back().header("Range"), "bytes=0-1023");

  // The first file now answers after 2000 ms against a 300 ms limit and the second returns 500.
  // The third still has its 404 from above, so all three are reported.
  backend.serveStatic(path(0), {200, file, "application/octet-stream", milliseconds(2000)});
  backend.serveStatic(path(1), {500, "", "text/plain"});
  missing = run(unreachableRuleSets(base, milliseconds(300)));
  std::vector<std::string> tags;
  for (const auto& set : missing) {
    tags.push_back(set.tag());
  }
  EXPECT_THAT(tags, ::testing::ElementsAre("geosite-ru-blocked", "geoip-ru-blocked",
                                           "geoip-ru-blocked-community"));
}

}  // namespace
}  // namespace zanvi::testing
