# Third-party libraries of the engine layer, found through pkg-config. Fonts come through
# FreeType and PNG through libspng: readers of outside input that their makers fuzz continuously.
# The web build defines the same targets from its own builds of them (cmake/web_deps.cmake).
if(NOT EMSCRIPTEN)
    find_package(PkgConfig REQUIRED)
    # Debian: libfreetype-dev; only font.cpp includes its headers. 24.0.18 is FreeType 2.11, the
    # first with signed-distance rendering.
    pkg_check_modules(VORTANA_FREETYPE REQUIRED IMPORTED_TARGET freetype2>=24.0.18)
    # Debian: libspng-dev (zlib underneath); only image.cpp includes its header.
    pkg_check_modules(VORTANA_SPNG REQUIRED IMPORTED_TARGET spng)
    # MP3 decoding through libmpg123 (Debian: libmpg123-dev); only audio.cpp includes its header.
    pkg_check_modules(VORTANA_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
endif()
target_link_libraries(vortana_engine PRIVATE PkgConfig::VORTANA_FREETYPE PkgConfig::VORTANA_SPNG
                      PkgConfig::VORTANA_MPG123)

# The interface font, copied from the system package into the build's assets, where the game
# and the rendering tests find it beside the executables' asset folder.
find_file(VORTANA_FONT_FILE NAMES DejaVuSans.ttf
          PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
          DOC "DejaVu Sans (Debian: fonts-dejavu-core)")
if(VORTANA_FONT_FILE)
    file(COPY ${VORTANA_FONT_FILE} DESTINATION ${CMAKE_BINARY_DIR}/assets/fonts)
else()
    message(WARNING "DejaVuSans.ttf not found: install fonts-dejavu-core")
endif()
