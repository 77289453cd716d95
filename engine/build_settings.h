#pragma once

#include <string>

namespace zanvi {

// Deployment values of one build. The defaults come from CMake cache variables
// (cmake/ZanviBuildSettings.cmake); tests and tools build their own record and
// pass it to the objects that need it, so nothing reads a global.
struct BuildSettings {
  std::string backendBaseUrl;   // operator backend, no trailing slash
  std::string siteOrigin;       // operator web site (privacy, terms, dashboard pages)
  std::string siteCaption;      // web address as shown in brand captions
  std::string tagline;          // product tagline under the brand mark
  std::string supportBot;       // Telegram support bot handle, without "@"
  std::string telegramOrigin;   // Telegram web origin for bot links and the share page
  std::string ruleSetBase;      // published sing-box rule-set files
  std::string blockListSource;  // name of the block-list source shown to users
  std::string traceUrl;         // trace page that reports the exit address
  std::string connectivityUrl;  // endpoint answering 204 when traffic flows
  std::string diagDomesticSearch;
  std::string diagDomesticState;
  std::string diagDomesticSocial;
  std::string diagSpeedTest;
  std::string diagCodeHost;
  std::string diagBlocked;

  // The values this build was configured with.
  static const BuildSettings& defaults();
};

}  // namespace zanvi
