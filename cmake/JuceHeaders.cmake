# velmor_use_juce_headers(target module...)
#
# Gives a static library of ours JUCE's headers and compile definitions for the named modules
# (name every module the code reaches, dependencies included) without compiling their sources
# into it. Whatever links the library brings the modules: the plug-in compiles them itself, the
# tests, tools and benchmarks link one of the JUCE libraries (cmake/JuceLibraries.cmake).

# The JUCE settings every target of ours compiles JUCE with. The VST3 wrapper's class IDs and
# saved-state layout depend on the first, so the plug-in must never be compiled without it.
set(VELMOR_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)

# The JUCE modules the processor and the editor (velmor_core) are compiled against; the engine
# needs only the first and juce_audio_basics. The test and tool library of the same modules
# (cmake/JuceLibraries.cmake) takes this list too.
set(VELMOR_CORE_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_audio_basics juce::juce_audio_processors)

function(velmor_use_juce_headers target)
    foreach(module IN LISTS VELMOR_CORE_JUCE_MODULES)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()

    # Only the modules the consumer will really compile may be announced as available.
    foreach(module IN LISTS ARGN)
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/source")

    target_compile_definitions(${target}
        PUBLIC
            # Public, so that every consumer compiles JUCE with the same settings.
            ${VELMOR_JUCE_DEFINITIONS})

    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags)

    # The VST3 bundle is a shared object built with hidden symbols; match it.
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
