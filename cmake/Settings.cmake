# Build settings compiled into the app. A publisher points these at the real content server,
# reachability probe and digest manifest; the defaults serve the bundled sample content from the
# local content server.
set(TULVARO_CONTENT_BASE_ADDRESS "http://127.0.0.1:8461" CACHE STRING
    "Scheme and host of the content server, without a closing /")
set(TULVARO_PROBE_ADDRESS "http://127.0.0.1:8461/probe" CACHE STRING
    "Address of the web page the reachability monitor probes")

if(TULVARO_CONTENT_BASE_ADDRESS MATCHES "/$")
  message(FATAL_ERROR "TULVARO_CONTENT_BASE_ADDRESS must not end with /: ${TULVARO_CONTENT_BASE_ADDRESS}")
endif()

set(TULVARO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.cpp.in ${TULVARO_GENERATED_DIR}/BuildSettings.cpp @ONLY)
set(TULVARO_GENERATED_SOURCES ${TULVARO_GENERATED_DIR}/BuildSettings.cpp)

include(${CMAKE_SOURCE_DIR}/cmake/Digests.cmake OPTIONAL)
