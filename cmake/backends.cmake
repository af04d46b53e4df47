# The desktop backends: the SDL2 window and the OpenGL canvas (GL loaded through libepoxy), in
# their own library so that the engine itself stays headless. Include after the engine layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORTANA_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VORTANA_EPOXY REQUIRED IMPORTED_TARGET epoxy)

file(GLOB vortana_backend_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/engine/sdl/*.cpp
     ${PROJECT_SOURCE_DIR}/src/engine/gl/*.cpp)
add_library(vortana_engine_backends STATIC ${vortana_backend_sources})
target_link_libraries(vortana_engine_backends PUBLIC vortana_engine PkgConfig::VORTANA_SDL2
                      PkgConfig::VORTANA_EPOXY)
target_compile_options(vortana_engine_backends PRIVATE ${VORTANA_WARNINGS})

if(VORTANA_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(backends_tests ${PROJECT_SOURCE_DIR}/tests/backends/offscreen_test.cpp
                                  ${PROJECT_SOURCE_DIR}/tests/backends/controls_render_test.cpp
                                  ${PROJECT_SOURCE_DIR}/tests/backends/sdl_audio_test.cpp)
    target_link_libraries(backends_tests PRIVATE vortana_engine_backends GTest::gtest
                          GTest::gtest_main)
    target_compile_options(backends_tests PRIVATE ${VORTANA_WARNINGS})
    # The offscreen driver renders through Mesa without a display, so these run in CI too. Leak
    # checks are off: Mesa's driver keeps a few blocks for the process, and once SDL unloads it
    # at quit the leak checker counts them, though nothing of ours is lost. The audio tests pick
    # the dummy audio driver themselves, as test discovery splits a list of variables apart.
    gtest_discover_tests(backends_tests DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen"
                                    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
endif()

# The draw benchmark renders through this library. bench/ is added after this file, so the link
# is made there: if(TARGET vortana_engine_backends) target_link_libraries(vortana_bench PRIVATE
# vortana_engine_backends) endif()
