# velmor_install: copies the built VST3 bundle into the user's VST3 folder (~/.vst3 on Linux),
# replacing an older copy, so hosts find it on their next scan.

set(VELMOR_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where velmor_install puts the VST3 bundle")

set(velmor_installed_bundle "${VELMOR_VST3_INSTALL_DIR}/Velmor Delay.vst3")

add_custom_target(velmor_install
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELMOR_VST3_INSTALL_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E remove_directory "${velmor_installed_bundle}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory
        "$<TARGET_GENEX_EVAL:VelmorDelay_VST3,$<TARGET_PROPERTY:VelmorDelay_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" "${velmor_installed_bundle}"
    COMMAND "${CMAKE_COMMAND}" -E echo "Installed ${velmor_installed_bundle}"
    DEPENDS VelmorDelay_VST3
    VERBATIM)

# velmor_demo: renders a demo signal through every factory preset of the installed bundle.
if(TARGET velmor_host)
    add_custom_target(velmor_demo
        COMMAND "${CMAKE_COMMAND}"
            -DHOST=$<TARGET_FILE:velmor_host>
            "-DPLUGIN=${velmor_installed_bundle}"
            "-DOUT_DIR=${PROJECT_BINARY_DIR}/demo"
            -P "${PROJECT_SOURCE_DIR}/cmake/RenderDemo.cmake"
        DEPENDS velmor_install velmor_host
        VERBATIM)
endif()
