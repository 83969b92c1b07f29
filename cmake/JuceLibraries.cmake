# JUCE for the test executables, the tools and the benchmarks.
#
# A JUCE module reaches a target as source files that the target compiles itself, so every
# executable linking the modules directly would compile its own copy of them; with a dozen
# executables in each build tree that was most of the build's time. Instead, each group of
# executables that needs the same modules with the same settings links one static library
# below, which compiles them once. Each executable still holds exactly one copy of JUCE.
#
# The plug-in is not among them: its VST3 wrapper compiles the modules with the plug-in's own
# settings, so it links the modules itself.

# Debian's JUCE tree has its bundled third-party sources removed. Two consequences reach every
# target that compiles these modules:
# - juce_audio_formats must leave FLAC and Ogg Vorbis out (the build installs no system copies;
#   WAV is all the tools read and write);
# - juce_graphics needs the system libpng and libjpeg, which JUCE links only into the targets
#   that its own juce_add_* functions create.
target_compile_definitions(juce_audio_formats INTERFACE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)

target_link_libraries(juce_graphics INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# velmor_add_juce_library(target [DEFINITIONS definition...] MODULES module...)
#
# A static library holding the named modules (and the modules they depend on), compiled with
# the project's JUCE settings plus DEFINITIONS. Whatever links it compiles against the same
# headers with the same definitions.
function(velmor_add_juce_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEFINITIONS;MODULES")

    add_library(${target} STATIC)

    target_link_libraries(${target}
        PRIVATE
            ${arg_MODULES}
        PUBLIC
            juce::juce_recommended_config_flags)

    target_compile_definitions(${target}
        PUBLIC
            ${VELMOR_JUCE_DEFINITIONS}
            ${arg_DEFINITIONS}
        # The modules' own definitions (which modules are available, their settings) reach
        # the library privately; its users need them too.
        INTERFACE
            $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)

    target_include_directories(${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)

    velmor_allow_multichar_constants(${target})

    velmor_enable_sanitizers(${target})
endfunction()

# What the engine's tests and benchmark need.
velmor_add_juce_library(velmor_juce_audio
    MODULES
        juce::juce_core
        juce::juce_audio_basics)

# What the processor and editor need: the modules velmor_core is compiled against.
velmor_add_juce_library(velmor_juce_gui MODULES ${VELMOR_CORE_JUCE_MODULES})

# What the host harness and the host tests need: JUCE's plug-in hosting and WAV files.
velmor_add_juce_library(velmor_juce_hosting
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
    MODULES
        juce::juce_audio_processors
        juce::juce_audio_formats)
