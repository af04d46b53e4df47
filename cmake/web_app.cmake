# The browser page's files beside the web build's client: the assets it reads are packed into
# one preloaded file (vortana.data, about 7 MB), which the page fetches before the program
# starts; the client reads them under /assets, its installation folder being the root there.
# The art, sounds and voices come from a desktop build tree, whose host tools make them.
set(VORTANA_HOST_BUILD "${PROJECT_SOURCE_DIR}/build/asan" CACHE PATH
    "A desktop build folder whose generated assets the web page packages")

set(web_page_assets ${CMAKE_BINARY_DIR}/page-assets)
set(web_page_assets_stamp ${CMAKE_BINARY_DIR}/page-assets.stamp)
file(GLOB_RECURSE web_source_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/i18n/*
     ${PROJECT_SOURCE_DIR}/assets/scripts/*)
# Looked at on every build, as the host tree's files are not known to this build; the stamp only
# changes with them.
add_custom_target(web_assets ALL
    COMMAND ${CMAKE_COMMAND} -DHOST=${VORTANA_HOST_BUILD} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DOUT=${web_page_assets} -DSTAMP=${web_page_assets_stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/web_stage_assets.cmake
    BYPRODUCTS ${web_page_assets_stamp}
    COMMENT "Gathering the web page's assets from ${VORTANA_HOST_BUILD}"
    VERBATIM)

# One package for both page programs (the browser caches it once): vortana.data and the loader
# script that each program carries before its own code.
find_program(VORTANA_PYTHON3 NAMES python3 REQUIRED)
set(web_data ${CMAKE_BINARY_DIR}/vortana.data)
set(web_data_loader ${CMAKE_BINARY_DIR}/vortana-data.js)
add_custom_command(OUTPUT ${web_data} ${web_data_loader}
    COMMAND ${VORTANA_PYTHON3} ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py vortana.data
            --preload ${web_page_assets}@/assets --js-output=${web_data_loader}
    DEPENDS ${web_page_assets_stamp}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing the web page's assets into vortana.data"
    VERBATIM)
add_custom_target(web_data ALL DEPENDS ${web_data} ${web_data_loader})
add_dependencies(web_data web_assets)

# Links a page program with the package's loader: its files appear under /assets.
function(vortana_web_page_assets target)
    add_dependencies(${target} web_data)
    target_link_options(${target} PRIVATE "SHELL:--pre-js ${web_data_loader}" -sFORCE_FILESYSTEM=1)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_data_loader})
endfunction()

# The game's page (index.html) and the QA page (qa.html, the same client with the tag vortana_qa,
# whose page parameters choose the preview and live connection pages), each with these assets.
include(${PROJECT_SOURCE_DIR}/cmake/web_client.cmake)
