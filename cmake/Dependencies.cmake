# JUCE 8.0.6 comes from Debian's source package (with Debian's patches), which
# scripts/setup.sh fetches into a cache outside the work tree. GoogleTest and Google Benchmark
# are Debian's own packages.

if(NOT "$ENV{VELMOR_DEPS_DIR}" STREQUAL "")
    set(velmor_deps_dir "$ENV{VELMOR_DEPS_DIR}")
else()
    set(velmor_deps_dir "$ENV{HOME}/.cache/velmor-deps")
endif()

set(VELMOR_JUCE_DIR "${velmor_deps_dir}/src/juce-8.0.6+ds"
    CACHE PATH "JUCE 8.0.6 source tree, as fetched by scripts/setup.sh")

if(NOT EXISTS "${VELMOR_JUCE_DIR}/CMakeLists.txt"
   OR NOT EXISTS "${VELMOR_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR
        "JUCE was not found at ${VELMOR_JUCE_DIR}.\n"
        "Run `bash scripts/setup.sh` from the repository root first "
        "(or point -DVELMOR_JUCE_DIR=... at a JUCE 8.0.6 tree).")
endif()

add_subdirectory("${VELMOR_JUCE_DIR}" juce EXCLUDE_FROM_ALL)

# Our own code builds with strict warnings, which JUCE's headers are not written for. Every
# JUCE module therefore hands its include directories to its consumers as system ones, so a
# warning can only ever point at our files. (The SYSTEM form of add_subdirectory would do the
# same, but needs CMake 3.25.)
file(GLOB velmor_juce_module_dirs LIST_DIRECTORIES true "${VELMOR_JUCE_DIR}/modules/juce_*")

foreach(module_dir IN LISTS velmor_juce_module_dirs)
    get_filename_component(module_name "${module_dir}" NAME)

    if(TARGET ${module_name})
        get_target_property(module_includes ${module_name} INTERFACE_INCLUDE_DIRECTORIES)

        if(module_includes)
            set_property(TARGET ${module_name} APPEND PROPERTY
                INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${module_includes})
        endif()
    endif()
endforeach()

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
