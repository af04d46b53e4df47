# The laser sound tool, and the build step that runs it so that the build folder, which is the
# installation folder of the executables built there, holds assets/audio/lasers/*.wav.
add_executable(generate_laser_sounds ${CMAKE_CURRENT_LIST_DIR}/generate_laser_sounds.cpp)
target_link_libraries(generate_laser_sounds PRIVATE vortana_colony_screen)
target_compile_options(generate_laser_sounds PRIVATE ${VORTANA_WARNINGS})
# install_dir() is the executable's folder: put the tool where the game looks for its assets.
set_target_properties(generate_laser_sounds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(VORTANA_LASER_SOUNDS)
foreach(profile ship enemy_ship infantry)
    list(APPEND VORTANA_LASER_SOUNDS ${CMAKE_BINARY_DIR}/assets/audio/lasers/${profile}.wav)
endforeach()
add_custom_command(OUTPUT ${VORTANA_LASER_SOUNDS}
                   COMMAND generate_laser_sounds
                   DEPENDS generate_laser_sounds
                   COMMENT "Rendering the laser sounds"
                   VERBATIM)
add_custom_target(laser_sounds ALL DEPENDS ${VORTANA_LASER_SOUNDS})
