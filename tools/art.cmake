# The art generator: every colony sprite sheet, the ground textures and the sky, drawn by our own
# offline renderer during the build into the build's assets folder, plus a contact sheet for review.
file(GLOB VORTANA_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/art/*.cpp)
add_executable(generate_art ${VORTANA_ART_SOURCES})
target_include_directories(generate_art PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(generate_art PRIVATE vortana_engine vortana_core)
target_compile_options(generate_art PRIVATE ${VORTANA_WARNINGS})
# Optimised even in debug builds: the sheets are drawn at every clean build.
target_compile_options(generate_art PRIVATE -O2)

set(VORTANA_ART_FILES
    colony/ship-headings-v0227.png colony/robot-walk-v017.png colony/aa-tower-v017.png
    colony/aa-head-pitch-v017.png colony/enemy-infantry-v08.png colony/cargo-ship-v08.png
    colony/natives-clean-v07.png colony/buildings.png colony/people.png
    colony/nurse-walk-v0240.png colony/ground.png colony/mars-ground-v05.png colony/lake-v05.png
    colony/ores-v05.png colony/launch.png space-sky.png)
set(VORTANA_ART_OUTPUTS)
foreach(file ${VORTANA_ART_FILES})
    list(APPEND VORTANA_ART_OUTPUTS ${CMAKE_BINARY_DIR}/assets/${file})
endforeach()
set(VORTANA_CONTACT_SHEET ${CMAKE_BINARY_DIR}/art-review/contact-sheet.png)
add_custom_command(
    OUTPUT ${VORTANA_ART_OUTPUTS} ${VORTANA_CONTACT_SHEET}
    COMMAND generate_art ${CMAKE_BINARY_DIR}/assets ${VORTANA_CONTACT_SHEET}
    DEPENDS generate_art
    COMMENT "Drawing the colony sprite sheets, ground textures and sky"
    VERBATIM)
add_custom_target(art_assets ALL DEPENDS ${VORTANA_ART_OUTPUTS} ${VORTANA_CONTACT_SHEET})
