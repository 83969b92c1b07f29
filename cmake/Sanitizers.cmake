# velmor_enable_sanitizers(target)
#
# VELMOR_SANITIZERS is a comma-separated list for -fsanitize= (e.g. "address,undefined"). It
# applies to the whole target, so the JUCE module code compiled into it is instrumented too.

set(VELMOR_SANITIZERS "" CACHE STRING
    "Sanitizers for Velmor's targets, e.g. address,undefined (empty: none)")

function(velmor_enable_sanitizers target)
    if(VELMOR_SANITIZERS STREQUAL "")
        return()
    endif()

    set(flags
        -fsanitize=${VELMOR_SANITIZERS}
        -fno-omit-frame-pointer
        -fno-sanitize-recover=all)

    target_compile_options(${target} PRIVATE ${flags})

    get_target_property(type ${target} TYPE)

    if(NOT type STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE ${flags})
    endif()
endfunction()
