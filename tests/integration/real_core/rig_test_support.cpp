#include "rig_test_support.h"

#include <fstream>
#include <sstream>

#include "app/features/servers/custom_server_entry.h"
#include "engine/key_parser.h"
#include "real_core.h"
#include "unit/host/test_home.h"

namespace zanvi::realcore {
namespace {

// Private HOME, XDG folders and GSettings backend before anything reads them.
const auto& kHome = testing::TestHome::instance();

Rig* gRig = nullptr;

// Made once per test process, before any test and any thread: it moves the process into the
// rig's client namespace.
class RigEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The system proxy here is GSettings' keyfile backend, which reloads its file on the main
    // loop whenever the file changes: on Qt's GLib loop, it would read back an older copy
    // while the host module's worker is still writing. Qt's own loop leaves it alone.
    setenv("QT_NO_GLIB", "1", 1);
    rig_ = std::make_unique<Rig>();
    gRig = rig_.get();
  }
  void TearDown() override {
    gRig = nullptr;
    rig_.reset();
  }

 private:
  std::unique_ptr<Rig> rig_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RigEnvironment);

}  // namespace

Rig* theRig() {
  return gRig;
}

const ProtocolCase& caseNamed(const std::string& name) {
  for (const ProtocolCase& c : theRig()->cases()) {
    if (c.name == name) {
      return c;
    }
  }
  throw std::out_of_range("no protocol row " + name);
}

ImportedKey importPasted(const std::string& pastedText) {
  const std::vector<std::string> links = KeyParser::extractLinks(pastedText);
  if (links.size() != 1) {
    ADD_FAILURE() << "the pasted text gave " << links.size() << " links";
    return {};
  }
  const QString link = QString::fromStdString(links.front());
  const CustomKey key{customKeyId(link), QString(), link, QDateTime::currentDateTime()};
  return {customServerEntry(key, KeyParser::parse(links.front())), link};
}

std::unique_ptr<httplib::Client> throughProxy(const std::string& host) {
  auto client = std::make_unique<httplib::Client>(host, kTracePort);
  client->set_proxy("127.0.0.1", 20808);
  client->set_connection_timeout(std::chrono::seconds{5});
  client->set_read_timeout(std::chrono::seconds{20});
  return client;
}

std::string exitAddressVia(httplib::Client& client) {
  httplib::Result res = client.Get("/cdn-cgi/trace");
  if (!res) {
    return "error: " + httplib::to_string(res.error());
  }
  const std::string& body = res->body;
  const auto at = body.find("ip=");
  return at == std::string::npos ? "no ip in: " + body
                                 : body.substr(at + 3, body.find('\n', at) - at - 3);
}

void RigTest::SetUp() {
  ASSERT_NE(theRig(), nullptr);
  ASSERT_EQ(theRig()->error(), "");
  // The check's production time limits: the outcome of a key whose server does not answer
  // depends on how many of the core's dials fail within them.
  app_ = std::make_unique<testing::AppHostRig>(testing::AppHostSetup{
      corePath(), QString::fromStdString(theRig()->traceOrigin()), TunnelCheckTargets{}.limit, {}});
}

void RigTest::TearDown() {
  if (HasFailure() && app_) {
    std::cerr << "console:\n" << consoleText() << "server side:\n" << serverLog();
  }
  app_.reset();
}

void RigTest::connect(const ImportedKey& key, DomainRoutingRule rule) {
  app_->pending = service().connect(ConnectRequest{
      .server = key.server, .link = key.link, .tunnelPreference = false, .routingRule = rule});
}

bool RigTest::reach(VpnConnectionState state, std::chrono::milliseconds limit) {
  return testing::spinUntil([&] { return service().state() == state; }, limit);
}

bool RigTest::logged(const QString& part) const {
  for (const auto& line : app_->lines) {
    if (line.first.contains(part)) {
      return true;
    }
  }
  return false;
}

std::string RigTest::consoleText() const {
  std::string text;
  for (const auto& line : app_->lines) {
    text += "  " + line.first.toStdString() + "\n";
  }
  return text;
}

std::string RigTest::serverLog() const {
  std::string both;
  for (const std::string& path : {theRig()->serverLog(), theRig()->xrayLog()}) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // The tail is what tells about this case.
    both += all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }
  return both;
}

}  // namespace zanvi::realcore
