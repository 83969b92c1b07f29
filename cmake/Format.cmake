# The formatting check: every C++ file of ours must be exactly what clang-format makes of it
# with the repository's .clang-format. Debian 12's clang-format (14) is the reference; another
# version may lay out a few constructs differently.
#
# To format after a change: clang-format -i $(git ls-files -co --exclude-standard '*.cpp' '*.h')

find_program(VELMOR_CLANG_FORMAT NAMES clang-format-14 clang-format)

file(GLOB_RECURSE velmor_formatted_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/*.cpp" "${PROJECT_SOURCE_DIR}/source/*.h"
    "${PROJECT_SOURCE_DIR}/tests/*.cpp" "${PROJECT_SOURCE_DIR}/tests/*.h"
    "${PROJECT_SOURCE_DIR}/tools/*.cpp" "${PROJECT_SOURCE_DIR}/tools/*.h"
    "${PROJECT_SOURCE_DIR}/bench/*.cpp" "${PROJECT_SOURCE_DIR}/bench/*.h")

if(VELMOR_CLANG_FORMAT)
    execute_process(COMMAND "${VELMOR_CLANG_FORMAT}" --version OUTPUT_VARIABLE velmor_clang_format_version)
endif()

if(VELMOR_CLANG_FORMAT AND velmor_clang_format_version MATCHES "version 14\\.")
    add_test(NAME clang_format
        COMMAND "${VELMOR_CLANG_FORMAT}" --dry-run --Werror ${velmor_formatted_sources})
else()
    # The check cannot pass silently without the tool, nor with another version, which lays
    # some constructs out differently and would fail files that are fine.
    add_test(NAME clang_format COMMAND "${CMAKE_COMMAND}" -E false)
    message(WARNING "clang-format 14 not found: the clang_format test will fail "
                    "(scripts/setup.sh installs Debian 12's clang-format 14)")
endif()

set_tests_properties(clang_format PROPERTIES LABELS format)
