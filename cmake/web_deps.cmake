# Third-party libraries of the web build, compiled with Emscripten from Debian's source packages
# that scripts/setup unpacks into VORTANA_WEB_SRC (the build itself never downloads anything).
# zlib, libspng and simdjson are a handful of files each and build as our own targets; FreeType
# (against that zlib) and libmpg123 build through their own CMake files as external projects. The header-only JSON
# libraries are copied into the build, so that no host include folder is on the web include path.
# Each target keeps the name the desktop build finds, so the layer tables stay the same.
enable_language(C)
include(ExternalProject)

if(DEFINED ENV{VORTANA_WEB_SRC})
    set(web_src_default "$ENV{VORTANA_WEB_SRC}")
else()
    set(web_src_default "$ENV{HOME}/.cache/vortana/web-src")
endif()
set(VORTANA_WEB_SRC "${web_src_default}" CACHE PATH
    "Folder of the unpacked Debian sources for the web build (scripts/setup fills it)")

function(vortana_web_source var name)
    file(GLOB found LIST_DIRECTORIES true "${VORTANA_WEB_SRC}/${name}-[0-9]*")
    list(FILTER found EXCLUDE REGEX "\\.(tar|dsc|asc)")
    if(NOT found)
        message(FATAL_ERROR "The Debian source of ${name} is missing under ${VORTANA_WEB_SRC}: "
                            "run scripts/setup")
    endif()
    list(GET found 0 dir)
    set(${var} "${dir}" PARENT_SCOPE)
endfunction()

vortana_web_source(zlib_src zlib)
vortana_web_source(spng_src libspng)
vortana_web_source(simdjson_src simdjson)
vortana_web_source(freetype_src freetype)
vortana_web_source(mpg123_src mpg123)

set(web_deps_prefix ${CMAKE_BINARY_DIR}/web-deps)
set(web_deps_include ${web_deps_prefix}/include)
file(MAKE_DIRECTORY ${web_deps_include} ${web_deps_include}/freetype2)

# zlib (under libspng).
add_library(vortana_web_zlib STATIC
            ${zlib_src}/adler32.c ${zlib_src}/compress.c ${zlib_src}/crc32.c ${zlib_src}/deflate.c
            ${zlib_src}/gzclose.c ${zlib_src}/gzlib.c ${zlib_src}/gzread.c ${zlib_src}/gzwrite.c
            ${zlib_src}/infback.c ${zlib_src}/inffast.c ${zlib_src}/inflate.c
            ${zlib_src}/inftrees.c ${zlib_src}/trees.c ${zlib_src}/uncompr.c ${zlib_src}/zutil.c)
target_include_directories(vortana_web_zlib SYSTEM PUBLIC ${zlib_src})
target_compile_definitions(vortana_web_zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
target_compile_options(vortana_web_zlib PRIVATE -w)
# At a known path, for FreeType's build to link against.
set_target_properties(vortana_web_zlib PROPERTIES OUTPUT_NAME z
                      ARCHIVE_OUTPUT_DIRECTORY ${web_deps_prefix}/lib)
add_library(ZLIB::ZLIB ALIAS vortana_web_zlib)

# libspng: PNG reading and writing.
add_library(vortana_web_spng STATIC ${spng_src}/spng/spng.c)
target_include_directories(vortana_web_spng SYSTEM PUBLIC ${spng_src}/spng)
target_compile_definitions(vortana_web_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT)
target_link_libraries(vortana_web_spng PUBLIC vortana_web_zlib)
target_compile_options(vortana_web_spng PRIVATE -w)
add_library(PkgConfig::VORTANA_SPNG ALIAS vortana_web_spng)

# simdjson from its single-file form; the fallback kernel serves WebAssembly, with no threads.
add_library(vortana_web_simdjson STATIC ${simdjson_src}/singleheader/simdjson.cpp)
target_include_directories(vortana_web_simdjson SYSTEM PUBLIC ${simdjson_src}/singleheader)
target_compile_definitions(vortana_web_simdjson PUBLIC SIMDJSON_THREADS_ENABLED=0)
target_compile_options(vortana_web_simdjson PRIVATE -w)
add_library(simdjson::simdjson ALIAS vortana_web_simdjson)

# The header-only JSON libraries, each from its own folder only.
foreach(header_dir nlohmann rapidjson)
    if(NOT EXISTS /usr/include/${header_dir})
        message(FATAL_ERROR "/usr/include/${header_dir} is missing: run scripts/setup")
    endif()
    file(COPY /usr/include/${header_dir} DESTINATION ${web_deps_include}/json)
endforeach()
add_library(vortana_web_json_headers INTERFACE)
target_include_directories(vortana_web_json_headers SYSTEM INTERFACE ${web_deps_include}/json)
add_library(nlohmann_json::nlohmann_json ALIAS vortana_web_json_headers)
set(RAPIDJSON_INCLUDE_DIRS ${web_deps_include}/json)

set(web_deps_cmake_args
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${web_deps_prefix}
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
    -DBUILD_SHARED_LIBS=OFF)

# FreeType against the zlib above (its own copy of inflate would clash with it at the link);
# no PNG, bzip2, HarfBuzz or Brotli.
ExternalProject_Add(vortana_web_freetype_build
    SOURCE_DIR ${freetype_src}
    BINARY_DIR ${CMAKE_BINARY_DIR}/web-deps/freetype-build
    DEPENDS vortana_web_zlib
    CMAKE_ARGS ${web_deps_cmake_args}
               -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY=${web_deps_prefix}/lib/libz.a
               -DZLIB_INCLUDE_DIR=${zlib_src}
               -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
               -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    BUILD_BYPRODUCTS ${web_deps_prefix}/lib/libfreetype.a
    UPDATE_COMMAND "" PATCH_COMMAND "")
add_library(vortana_web_freetype STATIC IMPORTED GLOBAL)
set_target_properties(vortana_web_freetype PROPERTIES
                      IMPORTED_LOCATION ${web_deps_prefix}/lib/libfreetype.a
                      INTERFACE_INCLUDE_DIRECTORIES ${web_deps_include}/freetype2
                      INTERFACE_LINK_LIBRARIES vortana_web_zlib)
add_dependencies(vortana_web_freetype vortana_web_freetype_build)
add_library(PkgConfig::VORTANA_FREETYPE ALIAS vortana_web_freetype)

# libmpg123: the MP3 decoder, generic C, without its output and its programs. Its CMake files
# call check_type_size without including the module that defines it (other platforms' checks
# include it on the way), so the project's start includes it; the two sizes it asks are given,
# as the toolchain's own size check runs the probe under node and misreads its answer.
file(WRITE ${web_deps_prefix}/mpg123-project-include.cmake "include(CheckTypeSize)\n")
ExternalProject_Add(vortana_web_mpg123_build
    SOURCE_DIR ${mpg123_src}/ports/cmake
    BINARY_DIR ${CMAKE_BINARY_DIR}/web-deps/mpg123-build
    CMAKE_ARGS ${web_deps_cmake_args}
               -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF -DUSE_MODULES=OFF
               -DCMAKE_POLICY_DEFAULT_CMP0077=NEW
               -DCMAKE_PROJECT_INCLUDE=${web_deps_prefix}/mpg123-project-include.cmake
               -DSIZEOF_LONG=4 -DSIZEOF_OFF_T=8
    BUILD_BYPRODUCTS ${web_deps_prefix}/lib/libmpg123.a
    UPDATE_COMMAND "" PATCH_COMMAND "")
add_library(vortana_web_mpg123 STATIC IMPORTED GLOBAL)
set_target_properties(vortana_web_mpg123 PROPERTIES
                      IMPORTED_LOCATION ${web_deps_prefix}/lib/libmpg123.a
                      INTERFACE_INCLUDE_DIRECTORIES ${web_deps_include})
add_dependencies(vortana_web_mpg123 vortana_web_mpg123_build)
add_library(PkgConfig::VORTANA_MPG123 ALIAS vortana_web_mpg123)
