# One GoogleTest executable per folder under tests/ (tests/engine -> velmor_engine_tests),
# each registered with CTest and labelled with its executable's name. A folder's sub-folders
# belong to its executable (tests/host/fuzz is the host tests' own fuzzing framework).
# tests/support/ holds the tests' fixtures, probes and helpers (headers only) and is visible to
# every test; the host tests' own framework lives beside them in tests/host.
#
# Test files that must run in a process of their own (because they replace global operators
# such as new and delete) are listed in velmor_isolated_tests and get their own executable.

include(GoogleTest)

set(velmor_tests_dir "${PROJECT_SOURCE_DIR}/tests")
set(velmor_support_dir "${velmor_tests_dir}/support")

# file path relative to tests/ -> executable
set(velmor_isolated_tests
    "engine/AudioPathAllocationTest.cpp" velmor_allocation_tests
    "processor/ProcessBlockAllocationTest.cpp" velmor_processor_allocation_tests)

# The engine's tests need nothing but the engine; every other folder tests the processor side.
# Each gets the product library with the JUCE library that it is compiled against.
function(velmor_product_libraries_for folder result)
    if(folder STREQUAL "engine")
        set(${result} velmor_engine velmor_juce_audio PARENT_SCOPE)
    else()
        set(${result} velmor_core velmor_juce_gui PARENT_SCOPE)
    endif()
endfunction()

# Warnings, sanitisers and CTest registration, the same for every test executable. A second
# build of the same test sources passes a TEST_PREFIX: CTest keeps tests of one name apart
# only by their name, so without it a failure would not say which build failed, and each
# copy's label would land on both.
function(velmor_register_test_executable target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "")

    velmor_enable_warnings(${target})
    velmor_enable_sanitizers(${target})

    # PRE_TEST lists the tests when CTest runs, not at build time, so a build never fails
    # because a freshly built test executable could not be run yet.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${arg_TEST_PREFIX}"
        PROPERTIES LABELS "${target}")
endfunction()

# velmor_add_test_executable(<target> LIBRARIES <library>... SOURCES <file>... [TEST_PREFIX <prefix>])
function(velmor_add_test_executable target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "LIBRARIES;SOURCES")

    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)

    if(EXISTS "${velmor_support_dir}")
        target_include_directories(${target} PRIVATE "${velmor_support_dir}")
    endif()

    # Helpers the tests share with the test tools (tools/common).
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools/common")

    velmor_register_test_executable(${target} TEST_PREFIX "${arg_TEST_PREFIX}")
endfunction()

# tests/host treats the plug-in as a black box: it loads the built VST3 bundle through JUCE's
# own hosting code (and drives the host harness), and links none of the product code.
function(velmor_add_host_test_executable target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE
        velmor_juce_hosting
        GTest::gtest GTest::gmock GTest::gtest_main)

    target_compile_definitions(${target} PRIVATE
        JUCE_STANDALONE_APPLICATION=1
        VELMOR_VST3_BUNDLE="$<TARGET_GENEX_EVAL:VelmorDelay_VST3,$<TARGET_PROPERTY:VelmorDelay_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        VELMOR_HOST_SNAPSHOT_DIR="${CMAKE_BINARY_DIR}/snapshots/host"
        $<$<TARGET_EXISTS:velmor_host>:VELMOR_HOST_HARNESS="$<TARGET_FILE:velmor_host>">)

    velmor_allow_multichar_constants(${target})

    add_dependencies(${target} VelmorDelay_VST3)

    if(TARGET velmor_host)
        add_dependencies(${target} velmor_host)
    endif()

    # The host tests' headers serve the folder's sub-folders too (tests/host/fuzz loads the
    # bundle through Vst3Boundary.h). They need nothing from tests/support: they link none of
    # the product code that its fixtures drive.
    target_include_directories(${target} PRIVATE "${velmor_tests_dir}/host")

    velmor_register_test_executable(${target})
endfunction()

file(GLOB velmor_test_folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${velmor_tests_dir}/*")

foreach(folder IN LISTS velmor_test_folders)
    if(NOT IS_DIRECTORY "${folder}" OR folder STREQUAL velmor_support_dir)
        continue()
    endif()

    get_filename_component(folder_name "${folder}" NAME)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    velmor_product_libraries_for(${folder_name} libraries)

    set(isolated ${velmor_isolated_tests})

    while(isolated)
        list(POP_FRONT isolated isolated_file isolated_target)
        set(isolated_path "${velmor_tests_dir}/${isolated_file}")

        if(isolated_path IN_LIST folder_sources)
            list(REMOVE_ITEM folder_sources "${isolated_path}")
            velmor_add_test_executable(${isolated_target} LIBRARIES ${libraries} SOURCES "${isolated_path}")
        endif()
    endwhile()

    if(folder_sources AND folder_name STREQUAL "host")
        velmor_add_host_test_executable(velmor_host_tests ${folder_sources})
    elseif(folder_sources)
        velmor_add_test_executable(velmor_${folder_name}_tests LIBRARIES ${libraries} SOURCES ${folder_sources})
    endif()
endforeach()

#==============================================================================
# velmor_add_engine_test_variant(<engine library> <name prefix>)
#
# The engine's tests once more, against another build of the engine: <engine library>_tests,
# with its tests named "<name prefix>:<suite>.<test>" so that a failure says which engine
# failed. The isolated tests stay with the plain engine.
function(velmor_add_engine_test_variant engine_target prefix)
    file(GLOB_RECURSE engine_sources CONFIGURE_DEPENDS "${velmor_tests_dir}/engine/*.cpp")
    set(isolated ${velmor_isolated_tests})

    while(isolated)
        list(POP_FRONT isolated isolated_file isolated_target)
        list(REMOVE_ITEM engine_sources "${velmor_tests_dir}/${isolated_file}")
    endwhile()

    velmor_add_test_executable(${engine_target}_tests
        TEST_PREFIX "${prefix}:"
        LIBRARIES ${engine_target} velmor_juce_audio
        SOURCES ${engine_sources})
endfunction()

# An engine built for an instruction set with fused multiply-adds (x86-64-v3), where a compiler
# would fuse them unless told not to: its output must still not depend on the block size. Only
# where this machine can run such code, and only in unsanitised trees (the sanitisers see
# nothing new here).
function(velmor_add_fused_multiply_add_engine_tests)
    if(NOT VELMOR_SANITIZERS STREQUAL "" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64"
       OR NOT EXISTS "/proc/cpuinfo")
        return()
    endif()

    file(STRINGS "/proc/cpuinfo" cpu_flags REGEX "^flags" LIMIT_COUNT 1)

    if(NOT cpu_flags MATCHES " fma( |$)" OR NOT cpu_flags MATCHES " avx2( |$)")
        message(STATUS "This processor has no FMA/AVX2: the x86-64-v3 engine tests are left out")
        return()
    endif()

    velmor_add_engine_library(velmor_engine_x86_64_v3)
    target_compile_options(velmor_engine_x86_64_v3 PRIVATE -march=x86-64-v3)
    velmor_add_engine_test_variant(velmor_engine_x86_64_v3 "x86-64-v3")
endfunction()

velmor_add_fused_multiply_add_engine_tests()

# An engine that runs every frame through the one-frame loop: both loops must pass the same
# tests. Unsanitised trees only, and not where the build already forces the one-frame loop
# everywhere.
if(VELMOR_SANITIZERS STREQUAL "" AND NOT VELMOR_ENGINE_ONE_FRAME_ONLY)
    velmor_add_engine_library(velmor_engine_one_frame ONE_FRAME_ONLY)
    velmor_add_engine_test_variant(velmor_engine_one_frame "one-frame")
endif()

# The snapshot renderer's pictures of the widgets and the window (tools/snapshot).
include(SnapshotTests)
