# The browser client (web build only): the engine's web backends with the GL renderer, the
# client's frame loop over them, and the page it runs in, all written into the build folder.
file(GLOB vortana_web_backend_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/engine/web/*.cpp
     ${PROJECT_SOURCE_DIR}/src/engine/gl/*.cpp)
add_library(vortana_engine_web STATIC ${vortana_web_backend_sources})
target_link_libraries(vortana_engine_web PUBLIC vortana_engine)
target_compile_options(vortana_engine_web PRIVATE ${VORTANA_WARNINGS})
# WebGL2 only (the renderer's ES 3.0 subset), the browser's WebSocket, and the file system with
# the browser's persistent storage that the page mounts.
target_link_options(vortana_engine_web PUBLIC -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                    -lwebsocket.js -lidbfs.js -sFORCE_FILESYSTEM=1)

# The client over the web platform, and the program in two forms: the game, and its QA form (the
# tag vortana_qa: the preview pages chosen by the page's query).
add_library(vortana_web_client STATIC ${PROJECT_SOURCE_DIR}/src/apps/client.cpp
                                      ${PROJECT_SOURCE_DIR}/src/apps/web_platform.cpp
                                      ${PROJECT_SOURCE_DIR}/src/apps/page_files.cpp)
target_link_libraries(vortana_web_client PUBLIC vortana_shell vortana_qa vortana_engine_web)
target_compile_options(vortana_web_client PRIVATE ${VORTANA_WARNINGS})

function(vortana_web_program target output)
    add_executable(${target} ${PROJECT_SOURCE_DIR}/src/apps/web_main.cpp)
    target_link_libraries(${target} PRIVATE vortana_web_client)
    target_compile_options(${target} PRIVATE ${VORTANA_WARNINGS})
    # The program lives on after main returns, in the page's animation frames.
    target_link_options(${target} PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
                        -sEXIT_RUNTIME=0)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} SUFFIX ".js"
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(${target} web_page)
    if(COMMAND vortana_web_page_assets)
        vortana_web_page_assets(${target})
    endif()
endfunction()

# Our own page (emcc's generated page is not used): index.html runs the game, qa.html its QA form.
foreach(page index:vortana qa:vortana-qa)
    string(REPLACE ":" ";" parts ${page})
    list(GET parts 0 page_name)
    list(GET parts 1 page_program)
    set(page_script ${page_program}.js)
    configure_file(${PROJECT_SOURCE_DIR}/web/page.html.in ${CMAKE_BINARY_DIR}/${page_name}.html
                   @ONLY)
endforeach()
set(vortana_page_outputs)
foreach(file page.css page.js)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file}
                               ${CMAKE_BINARY_DIR}/${file}
                       DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
                       VERBATIM)
    list(APPEND vortana_page_outputs ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(web_page ALL DEPENDS ${vortana_page_outputs})

vortana_web_program(vortana_web vortana)
vortana_web_program(vortana_web_qa vortana-qa)
target_compile_definitions(vortana_web_qa PRIVATE VORTANA_APP_TAGS="vortana_qa")
