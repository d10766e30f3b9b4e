# Fixes to JUCE's plug-in format wrappers that real hosts need, kept as patches:
# cmake/juce/<FORMAT>-*.patch applies to juce_audio_plugin_client_<FORMAT>.cpp. The wrapper's
# source is copied into the build folder and patched there, and the format's wrapper target
# compiles the copy; the JUCE tree itself is never touched. A patch that no longer applies (a JUCE
# update) stops the configure step.

include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatches.cmake")

function(klev_patch_juce_wrapper format)
    set(wrapper_target juce_audio_plugin_client_${format})
    set(file_name "juce_audio_plugin_client_${format}.cpp")
    file(GLOB patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/juce/${format}-*.patch")
    list(SORT patches)
    if(NOT patches)
        return()
    endif()

    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    set(original "")
    foreach(source IN LISTS sources)
        get_filename_component(name "${source}" NAME)
        if(name STREQUAL file_name)
            set(original "${source}")
        endif()
    endforeach()
    if(original STREQUAL "")
        message(FATAL_ERROR "JUCE wrapper patches: ${wrapper_target} no longer compiles ${file_name}")
    endif()

    file(SHA256 "${original}" original_hash)
    klev_patch_stamp(stamp_text "${original_hash}" ${patches})
    set(folder "${CMAKE_BINARY_DIR}/_deps/juce-wrappers/${format}")
    set(copy "${folder}/${file_name}")
    set(stamp "${folder}/.klev-stamp")
    set(previous "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
    endif()
    if(NOT previous STREQUAL stamp_text OR NOT EXISTS "${copy}")
        file(REMOVE_RECURSE "${folder}")
        file(COPY "${original}" DESTINATION "${folder}")
        klev_apply_patches("${folder}" "JUCE's ${format} wrapper ${original}" ${patches})
        file(WRITE "${stamp}" "${stamp_text}")
    endif()

    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${copy}")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${sources}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches} "${original}")
    message(STATUS "JUCE ${format} wrapper: patched with ${patches}")
endfunction()
