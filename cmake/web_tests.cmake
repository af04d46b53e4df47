# The web build's own check of its libraries: the core and simulation tests built with Emscripten
# and run under node (the cross-compiling emulator), with the real file system (NODERAWFS) so
# that their fixtures and temporary folders work as on the desktop. GoogleTest comes from
# Debian's source in /usr/src/googletest (Debian: googletest).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

foreach(layer core simulation)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*_test.cpp)
    add_executable(${layer}_tests ${sources})
    target_link_libraries(${layer}_tests PRIVATE vortana_${layer} gtest gmock gtest_main)
    target_include_directories(${layer}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_include_directories(${layer}_tests SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
    target_compile_options(${layer}_tests PRIVATE ${VORTANA_WARNINGS})
    target_compile_definitions(${layer}_tests PRIVATE
                               VORTANA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               VORTANA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/${layer}/data"
                               VORTANA_BUILD_DIR="${CMAKE_BINARY_DIR}")
    target_link_options(${layer}_tests PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
    gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 120 TEST_PREFIX "web.")
endforeach()
