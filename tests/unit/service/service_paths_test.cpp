/*
 * Pins the paths ServicePaths derives from the service program's own path: programs and the tun
 * config beside it, logs and the run config in a subfolder, the pipe under a runtime folder.
 */
#include "service/service_paths.h"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace zanvi::service {
namespace {

// A RUNTIME_DIRECTORY left over from the environment would move pipeName, so it is cleared before
// the paths are built.
TEST(ServicePaths, EverythingLiesBesideTheServiceProgram) {
  ::unsetenv("RUNTIME_DIRECTORY");
  const auto paths = ServicePaths::forProgram("/opt/zanvivpn/zanvivpn-service");
  EXPECT_EQ(paths.serviceFolder, "/opt/zanvivpn");
  EXPECT_EQ(paths.coreProgram, "/opt/zanvivpn/sing-box");
  EXPECT_EQ(paths.tunConfig, "/opt/zanvivpn/sing-box-tun.json");
  EXPECT_EQ(paths.logFolder, "/opt/zanvivpn/service");
  EXPECT_EQ(paths.coreLog, "/opt/zanvivpn/service/sing-box.log");
  EXPECT_EQ(paths.runConfig, "/opt/zanvivpn/service/tun-run.json");
  EXPECT_EQ(paths.proxyCoreProgram, "/opt/zanvivpn/zanvivpn-core");
  EXPECT_EQ(paths.hostProgram, "/opt/zanvivpn/zanvivpn");
  EXPECT_EQ(paths.pipeName, "/run/zanvivpn/tun.sock");
  // A program path without a separator has no folder part, so the current folder stands in.
  EXPECT_EQ(ServicePaths::forProgram("zanvivpn-service").serviceFolder, ".");
}

// The variable may list several folders split by colons. The first one counts:
// /run/zanvivpn-test:/run/other gives /run/zanvivpn-test/tun.sock.
TEST(ServicePaths, ThePipeFollowsTheRuntimeFolderSystemdGives) {
  ::setenv("RUNTIME_DIRECTORY", "/run/zanvivpn-test:/run/other", 1);
  EXPECT_EQ(ServicePaths::forProgram("/opt/zanvivpn/zanvivpn-service").pipeName,
            "/run/zanvivpn-test/tun.sock");
  ::unsetenv("RUNTIME_DIRECTORY");
}

}  // namespace
}  // namespace zanvi::service
