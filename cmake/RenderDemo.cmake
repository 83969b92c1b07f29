# cmake -DHOST=... -DPLUGIN=... -DOUT_DIR=... -P RenderDemo.cmake
#
# Renders a short tone burst followed by three seconds of silence through each factory preset
# of the installed plug-in with the host harness, and reports each file with its peak and RMS
# levels, so a build shows the plug-in loading, processing and ringing out.

set(presets "Studio Default" "Clean Quarter" "Tape Slap" "Lo-Fi Drift" "Ping-Pong Wash")
file(MAKE_DIRECTORY "${OUT_DIR}")
find_program(SOX sox)

set(index 0)

foreach(preset IN LISTS presets)
    string(REPLACE " " "-" file_name "${preset}")
    set(wav "${OUT_DIR}/${index}-${file_name}.wav")

    execute_process(
        COMMAND "${HOST}" render "${PLUGIN}" --program ${index} --tempo 120
                --signal sine --frequency 440 --seconds 0.25 --tail 3 --out "${wav}"
        RESULT_VARIABLE result
        OUTPUT_QUIET)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "rendering \"${preset}\" failed (${result})")
    endif()

    set(levels "")

    if(SOX)
        execute_process(COMMAND "${SOX}" "${wav}" -n stat ERROR_VARIABLE stats OUTPUT_QUIET)
        string(REGEX MATCH "Maximum amplitude: *([-0-9.e]+)" _ "${stats}")
        set(peak "${CMAKE_MATCH_1}")
        string(REGEX MATCH "RMS *amplitude: *([-0-9.e]+)" _ "${stats}")
        set(levels "  (peak ${peak}, RMS ${CMAKE_MATCH_1})")
    endif()

    message(STATUS "${preset}: ${wav}${levels}")
    math(EXPR index "${index} + 1")
endforeach()

message(STATUS "Demo renders are in ${OUT_DIR}")
