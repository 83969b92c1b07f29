# Every widget in its main states and the whole window in every arrangement, drawn by
# velmor_snapshot into the build folder so CI keeps the pictures; each set's second test reads
# every file back and fails on a missing, undecodable or blank one.

if(NOT TARGET velmor_snapshot)
    return()
endif()

foreach(set IN ITEMS widgets editor)
    set(folder "${CMAKE_BINARY_DIR}/snapshots/${set}")

    add_test(NAME velmor_snapshot_${set}
        COMMAND velmor_snapshot set ${set} --dir "${folder}")
    add_test(NAME velmor_snapshot_${set}_check
        COMMAND velmor_snapshot check ${set} --dir "${folder}")

    set_tests_properties(velmor_snapshot_${set} PROPERTIES
        FIXTURES_SETUP velmor_snapshot_${set}
        LABELS velmor_snapshot)
    set_tests_properties(velmor_snapshot_${set}_check PROPERTIES
        FIXTURES_REQUIRED velmor_snapshot_${set}
        LABELS velmor_snapshot)
endforeach()
