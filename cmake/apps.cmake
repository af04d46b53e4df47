# The client program: the only target that links the desktop backends with the shell. It is
# built into the build folder itself, beside the generated assets/, because install_dir() is
# the executable's folder; the catalogue and the session scripts are copied there too.
file(GLOB vortana_app_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/apps/*.cpp)
list(REMOVE_ITEM vortana_app_sources ${PROJECT_SOURCE_DIR}/src/apps/vortana.cpp
     ${PROJECT_SOURCE_DIR}/src/apps/vortana_room.cpp)
# The browser client's files (web_*.cpp) belong to the web build alone.
list(FILTER vortana_app_sources EXCLUDE REGEX "/src/apps/web_[^/]*\\.cpp$")
add_library(vortana_apps STATIC ${vortana_app_sources})
target_link_libraries(vortana_apps PUBLIC vortana_shell vortana_qa vortana_engine_backends
                      vortana_engine_net)
target_compile_options(vortana_apps PRIVATE ${VORTANA_WARNINGS})

add_executable(vortana ${PROJECT_SOURCE_DIR}/src/apps/vortana.cpp)
target_link_libraries(vortana PRIVATE vortana_apps)
target_compile_options(vortana PRIVATE ${VORTANA_WARNINGS})
set_target_properties(vortana PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The desktop QA client of the test builds: the same program with the tag vortana_qa added, so
# the tests run the QA harness without a second build tree (the qa preset builds the real one).
if(VORTANA_TESTS)
    add_executable(vortana-qa ${PROJECT_SOURCE_DIR}/src/apps/vortana.cpp)
    target_link_libraries(vortana-qa PRIVATE vortana_apps)
    target_compile_options(vortana-qa PRIVATE ${VORTANA_WARNINGS})
    target_compile_definitions(vortana-qa PRIVATE VORTANA_APP_TAGS="vortana_qa")
    set_target_properties(vortana-qa PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The room server: the match, its command applier and the WebSocket server, headless. It links
# no SDL and no GL (the test apps.room.headless reads its dynamic dependencies).
add_executable(vortana-room ${PROJECT_SOURCE_DIR}/src/apps/vortana_room.cpp)
target_link_libraries(vortana-room PRIVATE vortana_online vortana_engine_net)
target_compile_options(vortana-room PRIVATE ${VORTANA_WARNINGS})
set_target_properties(vortana-room PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

file(GLOB_RECURSE vortana_copied_assets CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/assets/i18n/*.json ${PROJECT_SOURCE_DIR}/assets/scripts/*)
set(vortana_copied_outputs)
foreach(file ${vortana_copied_assets})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file}
                               ${CMAKE_BINARY_DIR}/${file}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${file}
                       VERBATIM)
    list(APPEND vortana_copied_outputs ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(client_assets ALL DEPENDS ${vortana_copied_outputs})
add_dependencies(vortana client_assets)
if(TARGET vortana-qa)
    add_dependencies(vortana-qa vortana)
endif()
add_dependencies(vortana-room client_assets)
foreach(generated art_assets laser_sounds voice_files)
    if(TARGET ${generated})
        add_dependencies(vortana ${generated})
    endif()
endforeach()

# The real client, offscreen (Mesa), plays the shipped local campaign for a few seconds and
# writes the review picture <build>/art-review/client-first-frame.png; the script exits 1 when
# the picture cannot be written. Leak checks are off for Mesa's driver, as in the backend tests.
if(VORTANA_TESTS)
    add_test(NAME client.first_frame.fresh_save
             COMMAND ${CMAKE_COMMAND} -E rm -f
                     ${CMAKE_BINARY_DIR}/Kayitlar/bootstrap-test_client_first_frame.json)
    set_tests_properties(client.first_frame.fresh_save PROPERTIES FIXTURES_SETUP client_save)
    add_test(NAME client.first_frame
             COMMAND vortana --script ${PROJECT_SOURCE_DIR}/tests/apps/test_client_first_frame.txt
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(client.first_frame PROPERTIES
                         FIXTURES_REQUIRED client_save
                         TIMEOUT 180
                         ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
                         ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")

    # A short fight in the home orbit drawn by the 3D renderer under the HUD; its review picture
    # is <build>/art-review/client-orbit-fight.png.
    add_test(NAME client.orbit_fight.fresh_save
             COMMAND ${CMAKE_COMMAND} -E rm -f
                     ${CMAKE_BINARY_DIR}/Kayitlar/bootstrap-test_orbit_fight.json)
    set_tests_properties(client.orbit_fight.fresh_save PROPERTIES FIXTURES_SETUP orbit_save)
    add_test(NAME client.orbit_fight
             COMMAND vortana --script ${PROJECT_SOURCE_DIR}/tests/apps/test_orbit_fight.txt
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(client.orbit_fight PROPERTIES
                         FIXTURES_REQUIRED orbit_save
                         TIMEOUT 180
                         FAIL_REGULAR_EXPRESSION "3D renderer cannot start;orbit fight did not start"
                         ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
                         ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
endif()

