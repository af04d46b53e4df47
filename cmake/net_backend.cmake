# The network backend: libcurl transports of the engine's HTTP interface, in a library of their
# own so that the engine stays headless and the room server can link them without SDL or GL.
# Debian: libcurl4-openssl-dev (libcurl with OpenSSL, whose TLS checks the tests rely on).
# The WebSocket transports (the room's server, the client's connection) are Boost.Beast over
# Asio (Debian: libboost-dev, header-only).
find_package(CURL 7.85 REQUIRED)
find_package(Boost 1.74 REQUIRED)

file(GLOB vortana_net_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/engine/net/*.cpp)
add_library(vortana_engine_net STATIC ${vortana_net_sources})
target_link_libraries(vortana_engine_net PUBLIC vortana_engine CURL::libcurl Threads::Threads
                      PRIVATE Boost::headers)
# The client's WebSocket transport is the same over OpenSSL's TLS.
target_link_libraries(vortana_engine_net PRIVATE OpenSSL::SSL)
target_compile_options(vortana_engine_net PRIVATE ${VORTANA_WARNINGS})

if(VORTANA_TESTS)
    # The HTTP layer against a loopback fault server of the tests' own, built on Boost.Beast
    # (Debian: libboost-dev, header-only here) with OpenSSL for its TLS listener; the test
    # certificates are made with the openssl tool at run time.
    find_package(Boost 1.74 REQUIRED)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(net_tests ${PROJECT_SOURCE_DIR}/tests/support/fault_server.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/curl_http_test.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/curl_download_test.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/curl_tls_test.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/beast_websocket_server_test.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/beast_websocket_test.cpp
                             ${PROJECT_SOURCE_DIR}/tests/backends/room_sdk_server_test.cpp)
    # The room's Agones SDK client (online/room_sdk) against a fake sidecar.
    target_link_libraries(net_tests PRIVATE vortana_engine_net vortana_online Boost::headers OpenSSL::SSL
                          GTest::gtest GTest::gtest_main)
    target_include_directories(net_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(net_tests PRIVATE ${VORTANA_WARNINGS})
    gtest_discover_tests(net_tests DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")

    # One request through this transport from a script: the local stack's test uses it.
    add_executable(http_probe ${PROJECT_SOURCE_DIR}/tests/support/http_probe.cpp)
    target_link_libraries(http_probe PRIVATE vortana_engine_net)
    target_compile_options(http_probe PRIVATE ${VORTANA_WARNINGS})
endif()
