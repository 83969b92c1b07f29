# Steinberg's VST3 validator, run by CTest on the built bundle: once with its normal test set
# and once with its extensive one (-e). scripts/setup.sh builds the validator from the VST3 SDK
# sources into the dependency cache; the default path below is where it puts it.
#
# CTest does not build anything: the tests validate whatever bundle the last build left, and
# the workflows build every target (the bundle included) before they test.

if(NOT DEFINED velmor_deps_dir)
    message(FATAL_ERROR "include(Validator) needs velmor_deps_dir: include(Dependencies) first")
endif()

set(VELMOR_VST3_VALIDATOR "${velmor_deps_dir}/build/vst3-validator/bin/Release/validator"
    CACHE FILEPATH "Steinberg's VST3 validator, as built by scripts/setup.sh")

if(NOT EXISTS "${VELMOR_VST3_VALIDATOR}" OR IS_DIRECTORY "${VELMOR_VST3_VALIDATOR}")
    message(FATAL_ERROR
        "The VST3 validator was not found at ${VELMOR_VST3_VALIDATOR}.\n"
        "Run `bash scripts/setup.sh` from the repository root first, which builds it "
        "(or point -DVELMOR_VST3_VALIDATOR=... at one built from VST3 SDK 3.7.10).")
endif()

# JUCE stores the artefact path with generator expressions of its own in it, which
# $<TARGET_PROPERTY> hands on unevaluated.
set(velmor_vst3_artefact "$<TARGET_PROPERTY:VelmorDelay_VST3,JUCE_PLUGIN_ARTEFACT_FILE>")
set(velmor_vst3_bundle "$<TARGET_GENEX_EVAL:VelmorDelay_VST3,${velmor_vst3_artefact}>")

# A failed test, or a bundle that does not load, gives a non-zero exit code, and that alone
# fails the CTest test (a PASS_REGULAR_EXPRESSION would make CTest ignore the exit code, so
# there is none). What the exit code misses is caught in the output instead:
#   - a factory without an audio processor class runs no tests at all and still exits with 0;
#   - a test whose setup or teardown fails is counted neither as passed nor as failed.
# The second pattern repeats what the exit code says, so the summary line is checked too.
set(velmor_vst3_validator_failures
    "Result: 0 tests passed"
    "tests passed, [1-9][0-9]* tests failed"
    "Failed to (setup|teardown) test")

add_test(NAME vst3_validator
    COMMAND "${VELMOR_VST3_VALIDATOR}" "${velmor_vst3_bundle}")

add_test(NAME vst3_validator_extensive
    COMMAND "${VELMOR_VST3_VALIDATOR}" -e "${velmor_vst3_bundle}")

set_tests_properties(vst3_validator vst3_validator_extensive PROPERTIES
    LABELS vst3_validator
    REQUIRED_FILES "${velmor_vst3_bundle}"
    FAIL_REGULAR_EXPRESSION "${velmor_vst3_validator_failures}")

# Each takes a few seconds, in the sanitised build too: the limits only stop a hung validator,
# with room for a slow machine.
set_tests_properties(vst3_validator PROPERTIES TIMEOUT 120)
set_tests_properties(vst3_validator_extensive PROPERTIES TIMEOUT 300)

# The validator is not instrumented, and an AddressSanitizer runtime cannot be loaded after the
# process has started: it has to be preloaded before the bundle comes in with dlopen. Leak
# checking stays as the test preset sets it; the validator itself leaks nothing it reports.
if(VELMOR_SANITIZERS MATCHES "(^|,)address(,|$)")
    execute_process(
        COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libasan.so
        OUTPUT_VARIABLE velmor_asan_runtime
        OUTPUT_STRIP_TRAILING_WHITESPACE)

    if(NOT IS_ABSOLUTE "${velmor_asan_runtime}" OR NOT EXISTS "${velmor_asan_runtime}")
        message(FATAL_ERROR
            "${CMAKE_CXX_COMPILER} does not know where its AddressSanitizer runtime (libasan.so) "
            "is, which the VST3 validator tests must preload into the validator.")
    endif()

    set_property(TEST vst3_validator vst3_validator_extensive APPEND PROPERTY
        ENVIRONMENT "LD_PRELOAD=${velmor_asan_runtime}")
endif()
