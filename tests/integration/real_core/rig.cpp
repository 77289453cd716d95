/*
 * Builds a small closed network on the machine, starts the server programs on one side of it and
 * leaves the calling process on the other. Setup is a chain of steps that stops at the first
 * failure with the reason stored, after which the constructor undoes whatever was already made.
 * The order carries meaning: certificate paths are filled in before the server configurations are
 * generated, the server processes are launched before this process changes its own namespaces, and
 * the wait comes last because it dials from the client side. Teardown tolerates a half-built rig
 * and may run twice.
 */
#include "rig.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "real_core.h"

namespace zanvi::realcore {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNsPrefix = "zanvi-rig-";
constexpr const char* kNetnsEtc = "/etc/netns/";

std::string nsFolder(const std::string& ns) {
  return kNetnsEtc + ns;
}

// Namespaces left by rig processes that are gone (a crash, a kill at the time limit).
void removeStaleNamespaces() {
  // With the error code overload, a missing /run/netns gives an empty iteration instead of an
  // exception.
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator("/run/netns", ignored)) {
    const std::string name = entry.path().filename();
    if (name.rfind(kNsPrefix, 0) != 0) {
      continue;
    }
    // Names end in the owner's process id: "zanvi-rig-c-1234" leaves "c-1234", and the text after
    // the dash gives 1234. Text that is not a number gives 0.
    const std::string rest = name.substr(std::string(kNsPrefix).size());
    const pid_t owner = std::atoi(rest.substr(rest.find('-') + 1).c_str());
    // Signal 0 only asks whether the process exists, so rigs of test processes still running are
    // left alone. The check for a positive id matters, since kill with 0 would address this
    // process's own group.
    if (owner > 0 && kill(owner, 0) != 0) {
      run({"ip", "netns", "del", name});
      fs::remove_all(nsFolder(name), ignored);
    }
  }
}

// True once a TCP handshake completes; nothing is sent. The connect blocks, but a refused port
// returns at once, so the caller does the repeating.
bool tcpAnswers(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  close(fd);
  return ok;
}

// A file that cannot be opened gives an empty string. waitForServer needs that for Xray's log when
// no row started Xray.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A failure is reported through the stored error, not an exception, so the destructor still runs
// later and calls tearDown a second time.
Rig::Rig() {
  if (!setUp()) {
    tearDown();
  }
}

Rig::~Rig() {
  tearDown();
}

// Returns false so that a step can store its reason and give up in one expression.
bool Rig::fail(std::string why) {
  error_ = std::move(why);
  return false;
}

std::string Rig::traceOrigin() const {
  return std::string("http://") + kTraceHost;
}

bool Rig::setUp() {
  if (std::string missing = coreMissing(); !missing.empty()) {
    return fail(missing);
  }
  if (geteuid() != 0) {
    return fail("the rig makes network namespaces and needs root");
  }
  removeStaleNamespaces();
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/zanvi-rig-XXXXXX";
  folder_ = mkdtemp(pattern);
  const std::string id = std::to_string(getpid());
  clientNs_ = kNsPrefix + std::string("c-") + id;
  serverNs_ = kNsPrefix + std::string("s-") + id;
  // Linux limits interface names to 15 characters, hence the short prefixes: three letters and a
  // process id of up to seven digits make at most ten.
  const std::string clientVeth = "zrc" + id;
  const std::string serverVeth = "zrs" + id;

  // The pair is created here and each end is then moved into its namespace. Addresses come after
  // the move because an interface loses them when it changes namespace.
  const std::vector<std::vector<std::string>> steps = {
      {"ip", "netns", "add", clientNs_},
      {"ip", "netns", "add", serverNs_},
      {"ip", "link", "add", clientVeth, "type", "veth", "peer", "name", serverVeth},
      {"ip", "link", "set", clientVeth, "netns", clientNs_},
      {"ip", "link", "set", serverVeth, "netns", serverNs_},
      {"ip", "-n", clientNs_, "addr", "add", std::string(kClientAddress) + "/24", "dev",
       clientVeth},
      {"ip", "-n", serverNs_, "addr", "add", std::string(kServerAddress) + "/24", "dev",
       serverVeth},
      {"ip", "-n", clientNs_, "link", "set", "lo", "up"},
      {"ip", "-n", serverNs_, "link", "set", "lo", "up"},
      {"ip", "-n", clientNs_, "link", "set", clientVeth, "up"},
      {"ip", "-n", serverNs_, "link", "set", serverVeth, "up"},
      // An address on the link whose frames go to a hardware address nobody has: dials there
      // get no answer at all and time out.
      {"ip", "-n", clientNs_, "neigh", "add", kSilentAddress, "lladdr", "02:00:00:00:00:09", "dev",
       clientVeth, "nud", "permanent"},
  };
  for (const auto& step : steps) {
    RunResult result = run(step);
    if (result.exitCode != 0) {
      // The message quotes the first four words, so each step in the list needs at least four.
      return fail("rig: `" + step[0] + " " + step[1] + " " + step[2] + " " + step[3] +
                  "` failed: " + result.output);
    }
  }
  // Every name the rig uses points at the server side; any other lookup has nowhere to go.
  const std::string hosts = std::string("127.0.0.1 localhost\n") + kServerAddress +
                            " vpn.rig.test " + kTraceHost + " " + kListedHost + " " +
                            kUnlistedHost + "\n";
  const std::string resolv = std::string("nameserver ") + kServerAddress + "\n";
  // `ip netns exec` puts the files of this folder over those in /etc for the program it runs,
  // which covers the server processes. This process does not enter that way, so
  // enterClientNamespace mounts its copies by hand.
  for (const std::string& ns : {clientNs_, serverNs_}) {
    fs::create_directories(nsFolder(ns));
    std::ofstream(nsFolder(ns) + "/hosts") << hosts;
    std::ofstream(nsFolder(ns) + "/resolv.conf") << resolv;
  }
  if (anyDefaultRoute()) {
    return fail("rig: a namespace of the rig has a default route");
  }
  return makeCertificates() && startServer() && enterClientNamespace() && waitForServer();
}

bool Rig::makeCertificates() {
  const std::string ca = folder_ + "/ca";
  const std::string leaf = folder_ + "/server";
  // Go matches a host name against the alternative names and ignores the common name, so without
  // this extension the client would reject the certificate.
  std::ofstream(folder_ + "/san.ext") << "subjectAltName=DNS:" << server_.host << "\n";
  // Three steps that build on each other: a self-signed authority, a signing request for the
  // server, and the certificate the authority issues for it. `-nodes` leaves the keys without a
  // passphrase, so nothing prompts.
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj",
       "/CN=Zanvi rig test authority"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", leaf + ".key", "-out", leaf + ".csr", "-subj", "/CN=" + server_.host},
      {"openssl", "x509", "-req", "-in", leaf + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
       "-CAcreateserial", "-out", leaf + ".pem", "-days", "2", "-extfile", folder_ + "/san.ext"},
  };
  for (const auto& step : steps) {
    RunResult result = run(step);
    if (result.exitCode != 0) {
      return fail("rig: openssl " + step[1] + " failed: " + result.output);
    }
  }
  // Set before startServer runs, since protocolCases gets these paths through server_.
  server_.certificatePath = leaf + ".pem";
  server_.keyPath = leaf + ".key";
  // Go reads the trusted roots from here: the client core trusts the rig's authority only.
  setenv("SSL_CERT_FILE", (ca + ".pem").c_str(), 1);
  return true;
}

bool Rig::startServer() {
  cases_ = protocolCases(server_);
  nlohmann::json inbounds = nlohmann::json::array();
  nlohmann::json xrayInbounds = nlohmann::json::array();
  for (const ProtocolCase& c : cases_) {
    (c.server == ServerProgram::xray ? xrayInbounds : inbounds).push_back(c.inbound);
  }
  // Without an Xray row xray_ stays null, which waitForServer allows for.
  if (!xrayInbounds.empty() && !startXray(xrayInbounds)) {
    return false;
  }
  const nlohmann::json config{
      {"log", {{"level", "info"}, {"timestamp", true}}},
      // The server side resolves the rig's names from its hosts file, nothing else.
      {"dns", {{"servers", nlohmann::json::array({{{"type", "hosts"}, {"tag", "rig-hosts"}}})}}},
      {"inbounds", inbounds},
      {"outbounds", nlohmann::json::array({{{"type", "direct"}, {"tag", "direct"}}})},
      {"route", {{"default_domain_resolver", "rig-hosts"}}}};
  const std::string configPath = folder_ + "/server.json";
  std::ofstream(configPath) << config.dump(2);
  // Checking first turns a bad row into the core's own message instead of a server that dies
  // during the wait.
  RunResult check = run({corePath(), "check", "-c", configPath});
  if (check.exitCode != 0) {
    return fail("rig: the server configuration does not pass the core's check: " + check.output);
  }
  fs::create_directories(folder_ + "/server-data");
  core_ = std::make_unique<Child>(
      std::vector<std::string>{"ip", "netns", "exec", serverNs_, corePath(), "run", "-c",
                               configPath, "-D", folder_ + "/server-data"},
      serverLog());
  trace_ = std::make_unique<Child>(
      std::vector<std::string>{"ip", "netns", "exec", serverNs_, TRACE_HOST_PATH, kServerAddress,
                               std::to_string(kTracePort), kTraceLocation},
      folder_ + "/trace.log");
  // True means launched, not listening; waitForServer settles that.
  return true;
}

bool Rig::startXray(const nlohmann::json& inbounds) {
  if (std::string missing = xrayMissing(); !missing.empty()) {
    return fail(missing);
  }
  // The direct outbound resolves through the system, which in the server namespace reads the
  // rig's hosts file.
  const nlohmann::json config{
      {"log", {{"loglevel", "info"}}},
      {"inbounds", inbounds},
      {"outbounds", nlohmann::json::array({{{"protocol", "freedom"}, {"tag", "direct"}}})}};
  const std::string configPath = folder_ + "/xray.json";
  std::ofstream(configPath) << config.dump(2);
  RunResult check = run({xrayPath(), "run", "-test", "-c", configPath});
  if (check.exitCode != 0) {
    return fail("rig: the Xray configuration does not pass its check: " + check.output);
  }
  xray_ = std::make_unique<Child>(std::vector<std::string>{"ip", "netns", "exec", serverNs_,
                                                           xrayPath(), "run", "-c", configPath},
                                  xrayLog());
  return true;
}

bool Rig::enterClientNamespace() {
  // Kept to remove the namespaces' names where they were made: the private mount namespace
  // below does not pass unmounts back.
  originalMountNs_ = open("/proc/self/ns/mnt", O_RDONLY);
  // The new mount namespace starts with the old one's propagation settings. Making it private,
  // recursively, before the bind mounts below keeps them from showing up in the host's /etc.
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return fail("rig: cannot make a private mount namespace");
  }
  for (const char* file : {"hosts", "resolv.conf"}) {
    const std::string source = nsFolder(clientNs_) + "/" + file;
    const std::string target = std::string("/etc/") + file;
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return fail("rig: cannot put the rig's " + target + " in place");
    }
  }
  // setns moves only the calling thread, and threads created later inherit its namespace. A thread
  // already running would stay in the host's network.
  const int fd = open(("/run/netns/" + clientNs_).c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
  if (fd >= 0) {
    close(fd);
  }
  return entered || fail("rig: cannot enter the client namespace");
}

bool Rig::waitForServer() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds{10};
  auto ready = [&] {
    if (!tcpAnswers(kServerAddress, kTracePort)) {
      return false;
    }
    // Each row's port must answer, so one missing inbound keeps the whole rig from being ready.
    for (const ProtocolCase& c : cases_) {
      if (!tcpAnswers(kServerAddress, c.port)) {
        return false;
      }
    }
    return true;
  };
  while (!ready()) {
    // A dead child ends the wait at once instead of using up the ten seconds.
    if (!core_->alive() || (xray_ && !xray_->alive()) || !trace_->alive() ||
        std::chrono::steady_clock::now() > limit) {
      // The logs are copied into the error because the constructor's tearDown deletes the folder
      // that holds them.
      return fail("rig: the server side did not come up; its logs:\n" + readAll(serverLog()) +
                  readAll(xrayLog()) + readAll(folder_ + "/trace.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  return true;
}

bool Rig::anyDefaultRoute() const {
  for (const std::string& ns : {clientNs_, serverNs_}) {
    for (const char* family : {"-4", "-6"}) {
      RunResult routes = run({"ip", "-n", ns, family, "route", "show", "default"});
      // A command that fails counts as a route too, so a namespace that cannot be inspected does
      // not pass as closed.
      if (routes.exitCode != 0 || !routes.output.empty()) {
        return true;
      }
    }
  }
  return false;
}

void Rig::tearDown() {
  // The children go first: they run inside the server namespace and write into the folder removed
  // below.
  core_.reset();
  xray_.reset();
  trace_.reset();
  std::error_code ignored;
  std::vector<std::string> inOriginalMounts;
  if (originalMountNs_ >= 0) {
    // nsenter resolves /proc/self to itself, so it needs the descriptor under the same number. It
    // was opened without O_CLOEXEC and therefore survives the exec.
    inOriginalMounts = {"nsenter", "--mount=/proc/self/fd/" + std::to_string(originalMountNs_),
                        "--"};
  }
  for (const std::string& ns : {clientNs_, serverNs_}) {
    // Names are empty when setup stopped before choosing them. If it stopped before the mount
    // namespace was opened, the prefix is empty and the plain `ip` command runs.
    if (!ns.empty()) {
      std::vector<std::string> del = inOriginalMounts;
      del.insert(del.end(), {"ip", "netns", "del", ns});
      run(del);
      fs::remove_all(nsFolder(ns), ignored);
    }
  }
  // Clearing the names, the descriptor and the folder makes a second call do nothing.
  clientNs_.clear();
  serverNs_.clear();
  if (originalMountNs_ >= 0) {
    close(originalMountNs_);
    originalMountNs_ = -1;
  }
  if (!folder_.empty()) {
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

}  // namespace zanvi::realcore
