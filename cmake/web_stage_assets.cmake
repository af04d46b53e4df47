# Run at build time (cmake -P) by the web build: gathers the page's assets/ folder from the
# desktop build tree's generated assets (art, sounds, voices, the font) and the source tree's
# catalogue and session scripts. Arguments: HOST (the desktop build folder), SOURCE (the source
# tree), OUT (the folder to fill), STAMP (the list of what was copied, rewritten on a change).
cmake_minimum_required(VERSION 3.25)
foreach(required HOST SOURCE OUT STAMP)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "web_stage_assets.cmake needs -D${required}=...")
    endif()
endforeach()
foreach(generated audio colony fonts)
    if(NOT IS_DIRECTORY "${HOST}/assets/${generated}")
        message(FATAL_ERROR "The web page packages the desktop build's generated assets, and "
                            "${HOST}/assets/${generated} is missing: build the desktop tree first "
                            "(cmake --build --preset asan), or set VORTANA_HOST_BUILD")
    endif()
endforeach()
# The files and their times and sizes: nothing is copied, and the stamp keeps its time (so the
# page is not linked again), while they stay the same.
file(GLOB_RECURSE host_files RELATIVE "${HOST}/assets" "${HOST}/assets/*")
list(FILTER host_files EXCLUDE REGEX "^(i18n|scripts)/")
file(GLOB_RECURSE source_files RELATIVE "${SOURCE}/assets" "${SOURCE}/assets/i18n/*"
     "${SOURCE}/assets/scripts/*")
set(manifest "")
foreach(side IN ITEMS HOST SOURCE)
    if(side STREQUAL "HOST")
        set(files ${host_files})
    else()
        set(files ${source_files})
    endif()
    foreach(file IN LISTS files)
        file(TIMESTAMP "${${side}}/assets/${file}" time "%s")
        file(SIZE "${${side}}/assets/${file}" size)
        string(APPEND manifest "${side} ${file} ${time} ${size}\n")
    endforeach()
endforeach()
if(EXISTS "${STAMP}")
    file(READ "${STAMP}" previous)
    if(previous STREQUAL manifest AND IS_DIRECTORY "${OUT}")
        return()
    endif()
endif()

file(REMOVE_RECURSE "${OUT}")
foreach(file IN LISTS host_files)
    get_filename_component(dir "${OUT}/${file}" DIRECTORY)
    file(COPY "${HOST}/assets/${file}" DESTINATION "${dir}")
endforeach()
foreach(file IN LISTS source_files)
    get_filename_component(dir "${OUT}/${file}" DIRECTORY)
    file(COPY "${SOURCE}/assets/${file}" DESTINATION "${dir}")
endforeach()
file(WRITE "${STAMP}" "${manifest}")
