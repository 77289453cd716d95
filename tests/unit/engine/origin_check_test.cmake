# Run with: cmake -P origin_check_test.cmake (CTest does so). The backend base URL check that
# the configure step applies, over a table of good and bad values, and the shipped default.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../../../cmake)
include(ZanviOrigin)

set(good
    "https://api.zanvivpn.com:8443"
    "https://127.0.0.1:8443"
    "https://[::1]:8443"
    "https://a:1"
    "https://backend-2.example.org:65535")
set(bad
    "https://api.zanvivpn.com"        # no port: every call would go to 443
    "https://api.zanvivpn.com:"       # empty port
    "https://api.zanvivpn.com:8443/"  # trailing slash
    "https://api.zanvivpn.com:8443/api"
    "https://api.zanvivpn.com:8443?x=1"
    "https://api.zanvivpn.com:8443#top"
    "http://api.zanvivpn.com:8443"
    "HTTPS://api.zanvivpn.com:8443"
    "api.zanvivpn.com:8443"
    "https://user@api.zanvivpn.com:8443"
    "https://:8443"
    "https://api..zanvivpn.com:8443"
    "https://api.zanvivpn.com:0"
    "https://api.zanvivpn.com:65536"
    "https://api.zanvivpn.com:08443"
    "https://api.zanvivpn.com:http"
    "https://api.zanvivpn.com:8443 ")

foreach(value IN LISTS good)
  zanvi_origin_problem(problem "${value}")
  if(problem)
    message(SEND_ERROR "rejected a good origin \"${value}\": ${problem}")
  endif()
endforeach()
# foreach(IN LISTS) skips empty elements, so the empty value has its own check.
zanvi_origin_problem(problem "")
if(NOT problem)
  message(SEND_ERROR "accepted an empty origin")
endif()
foreach(value IN LISTS bad)
  zanvi_origin_problem(problem "${value}")
  if(NOT problem)
    message(SEND_ERROR "accepted a bad origin \"${value}\"")
  endif()
endforeach()

# The default every build starts from must pass the check it is held to.
include(ZanviBuildSettings)
zanvi_origin_problem(problem "${ZANVI_BACKEND_BASE_URL}")
if(problem)
  message(SEND_ERROR "the default backend base URL \"${ZANVI_BACKEND_BASE_URL}\" ${problem}")
endif()
