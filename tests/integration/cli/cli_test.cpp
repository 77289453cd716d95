// Runs the built zanvivpn-cli and checks what it prints and how it exits.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/build_settings.h"
#include "engine/key_parser.h"
#include "engine/singbox_config_builder.h"

namespace zanvi {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes so the shell passes it on unchanged, including spaces,
// ampersands and line breaks. A single quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Cli : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests within one process reuse the path, which TearDown empties between them.
    dir_ = fs::temp_directory_path() / ("zanvi-cli-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program through the shell with its three standard streams redirected to files in the
  // test's folder, then reads two of them back. Each call overwrites the files of the one before,
  // so a test may call it repeatedly.
  CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
    // The temporary stream closes at the end of this statement, so the input is fully on disk
    // before the command starts.
    std::ofstream(dir_ / "in", std::ios::binary) << input;
    std::string command = quoted(ZANVI_CLI_PATH);
    for (const std::string& arg : args) {
      command += " " + quoted(arg);
    }
    command +=
        " <" + quoted(dir_ / "in") + " >" + quoted(dir_ / "out") + " 2>" + quoted(dir_ / "err");
    const int status = std::system(command.c_str());
    CliRun result;
    // The status from system() is a wait status, not an exit code; -1 stands for a shell that did
    // not exit normally and matches no expected code.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(dir_ / "out");
    result.err = slurp(dir_ / "err");
    return result;
  }

 private:
  fs::path dir_;
};

// The fragment is percent-encoded UTF-8, which the parse test expects back decoded as the key's
// name.
const std::string kLink =
    "vless://uuid-1@srv.example:443?security=reality&pbk=PK&sni=sni.example&type=grpc"
    "&serviceName=s#%D0%98%D0%BC%D1%8F";

TEST_F(Cli, ParsePrintsTheKeyAsIndentedJson) {
  const CliRun r = run({"parse", kLink});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The outbound comes from the parser itself, so this test covers how the program prints a key,
  // not how the parser builds it. The ordered JSON type makes the order of these assignments part
  // of the expected text.
  const ParsedKey key = KeyParser::parse(kLink);
  nlohmann::ordered_json expected;
  expected["protocol"] = "vless";
  expected["name"] = "Имя";
  expected["host"] = "srv.example";
  expected["port"] = 443;
  expected["label"] = "VLESS · REALITY · GRPC";
  expected["warnings"] = nlohmann::ordered_json::array();
  expected["outbound"] = key.outbound;
  EXPECT_EQ(r.out, expected.dump(2, ' ', false) + "\n");
  EXPECT_NE(r.out.find("\n  \"outbound\": {\n    \"type\": \"vless\""), std::string::npos);
}

TEST_F(Cli, RejectedLinkGivesTheMessageAloneAndExitCodeOne) {
  for (const auto& [link, message] : std::vector<std::pair<std::string, std::string>>{
           {"vless://srv.example:443", "vless: нет uuid или адреса"},
           {"ftp://x", "Неизвестный тип ссылки: ftp://"},
           {"ss://m:p@h\r\nx", "не разобрать адрес: h\\x0D\\x0Ax"},
           {"vless://u@h\nx:1", "некорректный URI: недопустимый символ «\\x0A» в позиции 12"}}) {
    const CliRun r = run({"parse", link});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message + "\n");
  }
  const CliRun config = run({"config", "--mode", "onlyBlocked", "trojan://@t.example:1"});
  EXPECT_EQ(config.exitCode, 1);
  EXPECT_EQ(config.err, "trojan: нет пароля или адреса\n");
}

TEST_F(Cli, ExtractPrintsLinksOnePerLine) {
  // Covers links separated by spaces and by both kinds of line ending, a repeated link that is
  // printed once, and a Base64 line that holds two more links. The output keeps the order of first
  // appearance.
  const CliRun r = run({"extract"},
                       "Keys:\r\nvless://a@h:1  trojan://p@h:2\n\nvless://a@h:1\n"
                       "dmxlc3M6Ly9iQGg6MwpzczovL206cEBoOjQ=\n");  // vless://b@h:3, ss://m:p@h:4
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "vless://a@h:1\ntrojan://p@h:2\nvless://b@h:3\nss://m:p@h:4\n");
  EXPECT_EQ(run({"extract"}, "nothing here").out, "");
}

// The builder's text with the secrets the CLI's run chose, which are fresh in every run.
std::string builtWithSecretsOf(const std::string& printed, const DomainRoutingRule& rule,
                               const std::optional<std::string>& address) {
  // Takes the secrets out of the printed config and builds again with them, so the comparison is
  // exact in everything except the secret values themselves. The tunnel key is read only when
  // there is a second inbound; otherwise it stays empty.
  const auto json = nlohmann::ordered_json::parse(printed);
  core::CoreSecrets secrets{json["experimental"]["clash_api"]["secret"], ""};
  if (json["inbounds"].size() > 1) {
    secrets.tunnelKey = json["inbounds"][1]["password"];
  }
  return SingBoxConfigBuilder::build(rule, address, kLink, BuildSettings::defaults().ruleSetBase,
                                     secrets);
}

TEST_F(Cli, ConfigPrintsExactlyWhatTheBuilderReturns) {
  const CliRun plain = run({"config", kLink});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, builtWithSecretsOf(plain.out, {}, std::nullopt));

  // The domain list has a space after the comma and a comma at the end; the rule expected below
  // has just two clean names, so spaces are trimmed and the empty last entry is dropped. The
  // address uses the form with an equals sign.
  const CliRun full = run({"config", "--mode", "onlyBlocked", "--domains", "a.example, b.example,",
                           "--address=2001:db8::9", kLink});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(full.out, builtWithSecretsOf(
                          full.out, {DomainRoutingMode::onlyBlocked, {"a.example", "b.example"}},
                          "2001:db8::9"));
  EXPECT_NE(run({"config", kLink}).out, plain.out) << "the same secret in two runs";
}

TEST_F(Cli, HelpAndUsageErrors) {
  const CliRun help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Also proves the help text is not empty; without that, the search for it in the error output
  // below would succeed on anything.
  EXPECT_NE(help.out.find("Usage:\n  zanvivpn-cli parse LINK"), std::string::npos);
  EXPECT_EQ(help.err, "");

  // Wrong usage exits with 2, unlike a rejected link, which exits with 1. The cases include a
  // missing option value, an unknown mode, and a host name where an address is expected.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"convert", kLink},
                                             {"parse"},
                                             {"parse", kLink, kLink},
                                             {"extract", "x"},
                                             {"config"},
                                             {"config", "--mode", "everything", kLink},
                                             {"config", "--mode"},
                                             {"config", "--address", "srv.example", kLink},
                                             {"config", "--verbose", kLink},
                                             {"config", kLink, kLink}}) {
    const CliRun r = run(args);
    EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(help.out), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zanvi
