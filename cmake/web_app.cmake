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

# Links a page program with the assets preloaded under /assets.
function(vortana_web_page_assets target)
    add_dependencies(${target} web_assets)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${web_page_assets}@/assets")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_page_assets_stamp})
endfunction()

# The client and its QA form (cmake/web_client.cmake) link with these assets preloaded.
include(${PROJECT_SOURCE_DIR}/cmake/web_client.cmake)
