# The CLAP format, through clap-juce-extensions (MIT), until JUCE builds CLAP itself.
#
# Its source comes from, first found wins: the cache variable or environment variable
# KLEV_CLAP_SRC (the pinned archive, or a checkout at the pinned commits with its submodules), or
# ../shared/tools/clap-juce-extensions-src.tar.gz beside the clone, or the copy of that archive an
# earlier build on this machine kept in the cache (~/.cache/klev-saturation, beside JUCE and the
# validator, when it is writable), so that every clone on the machine builds the CLAP. An archive
# must match the pinned SHA-256. Either is unpacked or copied into the build folder and patched
# there (cmake/clap/*.patch); the source itself is never touched. Without any of them the build
# goes on without CLAP.
#
# Sets KLEV_CLAP_BUILT (ON or OFF) and, when ON, the target KlevSaturation_CLAP.

include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatches.cmake")

set(KLEV_CLAP_ARCHIVE_SHA256 "f895340563bdd91418be58cbf869d240737aac80cf20857e24b4616fd90e3a9e")
set(KLEV_CLAP_SRC "$ENV{KLEV_CLAP_SRC}" CACHE PATH "clap-juce-extensions: its source archive or unpacked tree")
set(KLEV_CLAP_BUILT OFF)
# The cache is a convenience: none without a home folder (sbuild, pbuilder, sandboxed CI).
set(klev_clap_cached_archive "")
if(DEFINED ENV{KLEV_CACHE_DIR})
    set(klev_clap_cached_archive "$ENV{KLEV_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(klev_clap_cached_archive "$ENV{XDG_CACHE_HOME}/klev-saturation")
elseif(NOT "$ENV{HOME}" STREQUAL "")
    set(klev_clap_cached_archive "$ENV{HOME}/.cache/klev-saturation")
endif()
if(NOT klev_clap_cached_archive STREQUAL "")
    string(APPEND klev_clap_cached_archive "/clap-juce-extensions-src.tar.gz")
endif()

# Keeps a copy of the archive in the cache for the machine's other clones, when it can: a cache
# that cannot be written (an unwritable or missing home) only means no copy.
function(klev_keep_clap_archive source)
    if(klev_clap_cached_archive STREQUAL "" OR source STREQUAL klev_clap_cached_archive
       OR EXISTS "${klev_clap_cached_archive}")
        return()
    endif()
    get_filename_component(folder "${klev_clap_cached_archive}" DIRECTORY)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
                    RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
    if(made EQUAL 0)
        file(COPY_FILE "${source}" "${klev_clap_cached_archive}" RESULT copied)
    endif()
    if(NOT made EQUAL 0 OR NOT copied EQUAL 0)
        message(STATUS "CLAP: no copy of the source kept in ${folder} (not writable)")
    endif()
endfunction()

function(klev_find_clap_source out)
    foreach(candidate "${KLEV_CLAP_SRC}" "${PROJECT_SOURCE_DIR}/../shared/tools/clap-juce-extensions-src.tar.gz"
                      "${klev_clap_cached_archive}")
        if(NOT candidate STREQUAL "" AND EXISTS "${candidate}")
            get_filename_component(candidate "${candidate}" ABSOLUTE)
            set(${out} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# A tree's content as one hash: every file's path and SHA-256 (.git left out), so that a checkout
# edited in place is copied and patched again.
function(klev_tree_hash folder out)
    file(GLOB_RECURSE files RELATIVE "${folder}" "${folder}/*")
    list(FILTER files EXCLUDE REGEX "(^|/)\\.git(/|$)")
    list(SORT files)
    set(text "")
    foreach(file IN LISTS files)
        file(SHA256 "${folder}/${file}" hash)
        string(APPEND text "${file} ${hash}\n")
    endforeach()
    string(SHA256 digest "${text}")
    set(${out} "${digest}" PARENT_SCOPE)
endfunction()

# Unpacks the archive (or copies the tree) into the build folder and patches it there, once per
# build folder: a stamp names the source's content and the patches used.
function(klev_prepare_clap_source source out)
    if(IS_DIRECTORY "${source}")
        klev_tree_hash("${source}" tree_hash)
        set(stamp_text "tree ${tree_hash}")
    else()
        file(SHA256 "${source}" actual)
        if(NOT actual STREQUAL KLEV_CLAP_ARCHIVE_SHA256)
            message(FATAL_ERROR "CLAP: ${source} has SHA-256 ${actual}, expected ${KLEV_CLAP_ARCHIVE_SHA256}")
        endif()
        set(stamp_text "archive ${actual}")
        klev_keep_clap_archive("${source}")
    endif()
    file(GLOB patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/clap/*.patch")
    list(SORT patches)
    klev_patch_stamp(stamp_text "${stamp_text}" ${patches})

    set(root "${CMAKE_BINARY_DIR}/_deps/clap-juce-extensions")
    set(tree "${root}/clap-juce-extensions")
    set(stamp "${root}/.klev-stamp")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
        if(previous STREQUAL stamp_text)
            set(${out} "${tree}" PARENT_SCOPE)
            return()
        endif()
    endif()

    file(REMOVE_RECURSE "${root}")
    if(IS_DIRECTORY "${source}")
        file(COPY "${source}/" DESTINATION "${tree}" PATTERN ".git" EXCLUDE)
    else()
        file(ARCHIVE_EXTRACT INPUT "${source}" DESTINATION "${root}")
    endif()
    klev_apply_patches("${tree}" "the CLAP extensions from ${source}" ${patches})
    file(WRITE "${stamp}" "${stamp_text}")
    set(${out} "${tree}" PARENT_SCOPE)
endfunction()

klev_find_clap_source(klev_clap_source)
if(klev_clap_source STREQUAL "")
    message(STATUS "CLAP: not built (no clap-juce-extensions source: set KLEV_CLAP_SRC to its archive)")
    return()
endif()

klev_prepare_clap_source("${klev_clap_source}" klev_clap_tree)
set(KLEV_CLAP_TREE "${klev_clap_tree}") # its licence files go into the package's copyright file

add_subdirectory("${klev_clap_tree}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)

# Hosts see JUCE's real ranges (drive 0..36, type 0..3), so automation reads in dB and %.
# Parameter events apply at the start of each host block, as JUCE's VST3 and LV2 wrappers apply
# them: the engine reads parameters once per block and glides drive and mix over 50 ms, so
# splitting blocks at events would move a glide's start by less than a block for its cost
# (bench/EngineBench.cpp, splitBlock; figures in the README).
clap_juce_extensions_plugin(TARGET KlevSaturation
    CLAP_ID "com.tarnwick.klevsaturation"
    CLAP_FEATURES audio-effect distortion stereo mixing
    CLAP_USE_JUCE_PARAMETER_RANGES ALL
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 0
    CLAP_SUPPORTS_CUSTOM_FACTORY 1)
# The preset-discovery factory, through the wrapper's custom-factory hook.
target_sources(KlevSaturation_CLAP PRIVATE "${PROJECT_SOURCE_DIR}/plugin/ClapPresetDiscovery.cpp")
set(KLEV_CLAP_BUILT ON)
message(STATUS "CLAP: building from ${klev_clap_source}")
