# Third-party headers of the engine layer: stb_image, stb_image_write and stb_truetype from
# Debian's libstb-dev, included as <stb/...>. The implementations are compiled into the engine
# (image.cpp, font.cpp), so there is no library to link. Include after the engine layer exists.
find_path(VORTANA_STB_INCLUDE_DIR NAMES stb/stb_image.h
          DOC "folder holding stb/stb_image.h (Debian: libstb-dev)")
if(NOT VORTANA_STB_INCLUDE_DIR)
    message(FATAL_ERROR "stb headers not found: install libstb-dev (or set VORTANA_STB_INCLUDE_DIR)")
endif()
foreach(header stb_image_write.h stb_truetype.h)
    if(NOT EXISTS "${VORTANA_STB_INCLUDE_DIR}/stb/${header}")
        message(FATAL_ERROR "stb/${header} missing under ${VORTANA_STB_INCLUDE_DIR}: install libstb-dev")
    endif()
endforeach()
# SYSTEM keeps the headers' own warnings out of our -Werror build; CMake leaves out the folder
# when it is a default one such as /usr/include.
target_include_directories(vortana_engine SYSTEM PRIVATE ${VORTANA_STB_INCLUDE_DIR})

# The interface font, copied from the system package into the build's assets, where the game
# and the rendering tests find it beside the executables' asset folder.
find_file(VORTANA_FONT_FILE NAMES DejaVuSans.ttf
          PATHS /usr/share/fonts/truetype/dejavu
          DOC "DejaVu Sans (Debian: fonts-dejavu-core)")
if(VORTANA_FONT_FILE)
    file(COPY ${VORTANA_FONT_FILE} DESTINATION ${CMAKE_BINARY_DIR}/assets/fonts)
else()
    message(WARNING "DejaVuSans.ttf not found: install fonts-dejavu-core")
endif()

# MP3 decoding through libmpg123 (Debian: libmpg123-dev); only audio.cpp includes its header.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORTANA_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
target_link_libraries(vortana_engine PRIVATE PkgConfig::VORTANA_MPG123)
