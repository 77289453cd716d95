# Deployment values: cache variables compiled into one BuildSettings record
# (engine/build_settings.h). Tests build their own record instead.
include(ZanviOrigin)
set(ZANVI_BACKEND_BASE_URL "https://api.zanvivpn.com:8443" CACHE STRING
    "Operator backend base URL: https://host:port, no path, no trailing slash")
# Build trees configured before the port was part of the default still hold the old value.
if(ZANVI_BACKEND_BASE_URL STREQUAL "https://api.zanvivpn.com")
  set(ZANVI_BACKEND_BASE_URL "https://api.zanvivpn.com:8443" CACHE STRING
      "Operator backend base URL: https://host:port, no path, no trailing slash" FORCE)
endif()
zanvi_require_origin(ZANVI_BACKEND_BASE_URL)
set(ZANVI_SITE_ORIGIN "https://zanvivpn.com" CACHE STRING "Operator web site origin")
set(ZANVI_SITE_CAPTION "zanvivpn.com" CACHE STRING "Web address shown in the brand captions")
set(ZANVI_TAGLINE "private by default" CACHE STRING "Product tagline under the brand mark")
set(ZANVI_SUPPORT_BOT "zanvivpn_support_bot" CACHE STRING "Telegram support bot handle (without @)")
set(ZANVI_TELEGRAM_ORIGIN "https://t.me" CACHE STRING "Telegram web origin (bot links, share page)")
set(ZANVI_RULE_SET_BASE
    "https://raw.githubusercontent.com/runetfreedom/russia-v2ray-rules-dat/release/sing-box"
    CACHE STRING "Base address of the published sing-box rule-set files")
set(ZANVI_BLOCK_LIST_SOURCE "runetfreedom" CACHE STRING "Name of the block-list source")
set(ZANVI_TRACE_URL "https://www.cloudflare.com/cdn-cgi/trace" CACHE STRING "Trace page for the tunnel check")
set(ZANVI_CONNECTIVITY_URL "https://cp.cloudflare.com/generate_204" CACHE STRING "Connectivity check URL")
set(ZANVI_DIAG_DOMESTIC_SEARCH "https://ya.ru" CACHE STRING "Diagnosis: domestic search portal origin")
set(ZANVI_DIAG_DOMESTIC_STATE "https://www.gosuslugi.ru" CACHE STRING "Diagnosis: domestic state-services origin")
set(ZANVI_DIAG_DOMESTIC_SOCIAL "https://vk.com" CACHE STRING "Diagnosis: domestic social network origin")
set(ZANVI_DIAG_SPEED_TEST "https://speed.cloudflare.com" CACHE STRING "Diagnosis: speed-test origin")
set(ZANVI_DIAG_CODE_HOST "https://github.com" CACHE STRING "Diagnosis: foreign code-hosting origin")
set(ZANVI_DIAG_BLOCKED "https://www.instagram.com" CACHE STRING "Diagnosis: domestically blocked origin")

# The real sing-box that tools/build-core built, for the tests that run it; empty when it could
# not be built, and then ZANVI_REAL_CORE_ERROR says why (those tests fail with that text).
set(ZANVI_REAL_CORE "" CACHE FILEPATH "The real sing-box program built by tools/build-core")
set(ZANVI_REAL_CORE_ERROR "" CACHE STRING "Why tools/build-core could not build the real core")
# Xray, the second real server of the real-core rig (tools/build-core --program xray).
set(ZANVI_REAL_XRAY "" CACHE FILEPATH "Xray built by tools/build-core --program xray")
set(ZANVI_REAL_XRAY_ERROR "" CACHE STRING "Why tools/build-core could not build Xray")
