# The spoken lines (unit replies and warnings), made with espeak-ng and lame into the build's
# assets folder. The file list comes from the generator itself so the two never disagree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(VORTANA_ESPEAK_NG espeak-ng)
find_program(VORTANA_LAME lame)
if(NOT VORTANA_ESPEAK_NG OR NOT VORTANA_LAME)
    message(FATAL_ERROR "The unit voices need espeak-ng and lame: install espeak-ng and lame "
                        "(scripts/setup)")
endif()

set(VORTANA_VOICE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/voices/generate_voices.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORTANA_VOICE_SCRIPT})
execute_process(COMMAND ${Python3_EXECUTABLE} ${VORTANA_VOICE_SCRIPT} --list
                OUTPUT_VARIABLE voice_list
                RESULT_VARIABLE voice_list_result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT voice_list_result EQUAL 0 OR voice_list STREQUAL "")
    message(FATAL_ERROR "generate_voices.py --list failed: ${voice_list_result}")
endif()
string(REPLACE "\n" ";" voice_list "${voice_list}")
set(VORTANA_VOICE_FILES)
foreach(file IN LISTS voice_list)
    list(APPEND VORTANA_VOICE_FILES ${CMAKE_BINARY_DIR}/assets/${file})
endforeach()

add_custom_command(OUTPUT ${VORTANA_VOICE_FILES}
                   COMMAND Python3::Interpreter ${VORTANA_VOICE_SCRIPT} ${CMAKE_BINARY_DIR}/assets
                           --espeak-ng ${VORTANA_ESPEAK_NG} --lame ${VORTANA_LAME}
                   DEPENDS ${VORTANA_VOICE_SCRIPT}
                   COMMENT "Speaking the unit voices and warnings"
                   VERBATIM)
add_custom_target(voice_files ALL DEPENDS ${VORTANA_VOICE_FILES})
