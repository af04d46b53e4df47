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

add_executable(vortana_web ${PROJECT_SOURCE_DIR}/src/apps/client.cpp
                           ${PROJECT_SOURCE_DIR}/src/apps/web_platform.cpp
                           ${PROJECT_SOURCE_DIR}/src/apps/web_main.cpp)
target_link_libraries(vortana_web PRIVATE vortana_shell vortana_qa vortana_engine_web)
target_compile_options(vortana_web PRIVATE ${VORTANA_WARNINGS})
# The program lives on after main returns, in the page's animation frames.
target_link_options(vortana_web PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=0)
set_target_properties(vortana_web PROPERTIES OUTPUT_NAME vortana SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Our own page: emcc's generated page is not used.
set(vortana_page_outputs)
foreach(file index.html page.css page.js)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file}
                               ${CMAKE_BINARY_DIR}/${file}
                       DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
                       VERBATIM)
    list(APPEND vortana_page_outputs ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(web_page ALL DEPENDS ${vortana_page_outputs})
add_dependencies(vortana_web web_page)
