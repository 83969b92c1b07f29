# One GoogleTest executable per folder under tests/ (tests/engine -> velmor_engine_tests),
# each registered with CTest. tests/support/ holds shared fixtures: its headers are visible
# to every test, and its .cpp files are compiled into each test executable.
#
# Test files that must run in a process of their own (because they replace global operators
# such as new and delete) are listed in velmor_isolated_tests and get their own executable.

include(GoogleTest)

set(velmor_tests_dir "${PROJECT_SOURCE_DIR}/tests")
set(velmor_support_dir "${velmor_tests_dir}/support")

# file path relative to tests/ -> executable
set(velmor_isolated_tests
    "engine/AudioPathAllocationTest.cpp" velmor_allocation_tests)

file(GLOB velmor_support_sources CONFIGURE_DEPENDS "${velmor_support_dir}/*.cpp")

function(velmor_add_test_executable target)
    add_executable(${target} ${ARGN} ${velmor_support_sources})
    target_link_libraries(${target} PRIVATE velmor_core GTest::gtest GTest::gmock GTest::gtest_main)

    if(EXISTS "${velmor_support_dir}")
        target_include_directories(${target} PRIVATE "${velmor_support_dir}")
    endif()

    velmor_enable_warnings(${target})
    velmor_enable_sanitizers(${target})

    # PRE_TEST lists the tests when CTest runs, not at build time, so a build never fails
    # because a freshly built test executable could not be run yet.
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${target}")
endfunction()

file(GLOB velmor_test_folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${velmor_tests_dir}/*")

foreach(folder IN LISTS velmor_test_folders)
    if(NOT IS_DIRECTORY "${folder}" OR folder STREQUAL velmor_support_dir)
        continue()
    endif()

    get_filename_component(folder_name "${folder}" NAME)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${folder}/*.cpp")

    set(isolated ${velmor_isolated_tests})

    while(isolated)
        list(POP_FRONT isolated isolated_file isolated_target)
        set(isolated_path "${velmor_tests_dir}/${isolated_file}")

        if(isolated_path IN_LIST folder_sources)
            list(REMOVE_ITEM folder_sources "${isolated_path}")
            velmor_add_test_executable(${isolated_target} "${isolated_path}")
        endif()
    endwhile()

    if(folder_sources)
        velmor_add_test_executable(velmor_${folder_name}_tests ${folder_sources})
    endif()
endforeach()
