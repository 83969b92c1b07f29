# velmor_enable_warnings(target)
#
# Turns on strict warnings for the target's own source files. JUCE modules add their .cpp
# files to every target that links them; those are JUCE's to keep clean, so the options go on
# our source files rather than on the whole target.

option(VELMOR_WARNINGS_AS_ERRORS "Treat warnings in Velmor's own code as errors" OFF)

set(VELMOR_WARNING_FLAGS
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow
    -Wconversion
    -Wsign-conversion
    -Wfloat-conversion
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wold-style-cast
    -Wcast-align
    -Wcast-qual
    -Wextra-semi
    -Wredundant-decls
    -Wunused
    -Wreorder)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VELMOR_WARNING_FLAGS
        -Wduplicated-cond
        -Wduplicated-branches
        -Wlogical-op)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND VELMOR_WARNING_FLAGS
        -Wshadow-all
        -Wshorten-64-to-32
        -Wconditional-uninitialized
        -Winconsistent-missing-destructor-override
        -Wunused-private-field)
endif()

if(VELMOR_WARNINGS_AS_ERRORS)
    list(APPEND VELMOR_WARNING_FLAGS -Werror)

    # GCC's instrumentation for the sanitisers can make it see uninitialised values that are
    # not there; in those trees that one warning is shown but does not stop the build.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT "${VELMOR_SANITIZERS}" STREQUAL "")
        list(APPEND VELMOR_WARNING_FLAGS -Wno-error=maybe-uninitialized)
    endif()
endif()

# velmor_allow_multichar_constants(target)
#
# The VST3 SDK, inside JUCE's plug-in wrapper and hosting code, spells its four-character IDs
# as multi-character constants by design; GCC warns about each one.
function(velmor_allow_multichar_constants target)
    target_compile_options(${target} PRIVATE -Wno-multichar)
endfunction()

function(velmor_enable_warnings target)
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)

    foreach(source IN LISTS sources)
        get_filename_component(source_path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        file(RELATIVE_PATH relative_path "${PROJECT_SOURCE_DIR}" "${source_path}")

        if(relative_path MATCHES "^\\.\\./" OR NOT source_path MATCHES "\\.(c|cc|cpp|cxx)$")
            continue()
        endif()

        # A file shared by several targets (the engine and its tests, built once more for
        # x86-64-v3) needs the flags only once.
        get_property(options SOURCE "${source_path}" TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)

        if(NOT "-Wextra" IN_LIST options)
            set_property(SOURCE "${source_path}" TARGET_DIRECTORY ${target}
                APPEND PROPERTY COMPILE_OPTIONS ${VELMOR_WARNING_FLAGS})
        endif()
    endforeach()
endfunction()
