# What `cmake --install`, the .deb and the release archive put where, relative to the prefix
# (/usr in the .deb). Paths are the ones Linux hosts search: lib/vst3, lib/lv2.
include(GNUInstallDirs)

set(KLEV_PACKAGE_NAME klev-saturation)
set(KLEV_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${KLEV_PACKAGE_NAME}")

# --- Plug-in formats: one install() per format; a new format is one more line here ---
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:KlevSaturation_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:KlevSaturation_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
if(KLEV_CLAP_BUILT AND NOT APPLE) # beside lib/vst3 and lib/lv2, where CLAP hosts scan
    install(TARGETS KlevSaturation_CLAP LIBRARY DESTINATION lib/clap)
endif()

# --- Factory presets: the LV2 ones are inside the bundle; the VST3 files go to the system-wide
# VST3 preset folder ---
install(DIRECTORY "${KLEV_VST3_PRESET_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/Tarnwick/Klev Saturation")

# --- Programs: the standalone app under a command name, and the renderer ---
install(PROGRAMS "$<TARGET_FILE:KlevSaturation_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME ${KLEV_PACKAGE_NAME})
install(TARGETS klev-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# install(DIRECTORY) and install(PROGRAMS) never strip; packages ask for stripped binaries. Every
# ELF file this install has written so far (the plug-in bundles and the programs, above) is
# stripped, and nothing else: the prefix may be /usr/local or ~/.local, full of other programs.
set(klev_strip [[
if(CMAKE_INSTALL_DO_STRIP)
    foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        set(file "$ENV{DESTDIR}${installed}") # the manifest leaves out DESTDIR (CPack stages with it)
        if(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}" OR NOT EXISTS "${file}")
            continue()
        endif()
        file(READ "${file}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            execute_process(COMMAND "@CMAKE_STRIP@" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note "${file}" COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
endif()
]])
string(CONFIGURE "${klev_strip}" klev_strip @ONLY)
install(CODE "${klev_strip}")

# --- Desktop integration: menu entry, icons, manual pages ---
set(klev_icon_sizes 16 22 24 32 48 64 128 256)
set(klev_icon_dir "${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor")
set(klev_icon_files)
foreach(size IN LISTS klev_icon_sizes)
    list(APPEND klev_icon_files "${klev_icon_dir}/${size}x${size}/apps/${KLEV_PACKAGE_NAME}.png")
endforeach()
add_custom_command(OUTPUT ${klev_icon_files}
    COMMAND klev-icons "${PROJECT_SOURCE_DIR}/resources/logo.png" "${klev_icon_dir}" ${KLEV_PACKAGE_NAME}
            ${klev_icon_sizes}
    DEPENDS klev-icons "${PROJECT_SOURCE_DIR}/resources/logo.png"
    COMMENT "Application icons from resources/logo.png")

# The Debian changelog, from this release's entry in CHANGELOG.md (which must exist).
file(READ "${PROJECT_SOURCE_DIR}/CHANGELOG.md" klev_changelog)
if(NOT klev_changelog MATCHES "\n## \\[${PROJECT_VERSION}\\] - ([0-9]+)-([0-9]+)-([0-9]+)\n")
    message(FATAL_ERROR "CHANGELOG.md has no entry \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" for this version")
endif()
set(KLEV_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
execute_process(COMMAND date -u -R -d "${KLEV_RELEASE_DATE} 12:00" OUTPUT_VARIABLE KLEV_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz"
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog"
            "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz"
    DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog"
    VERBATIM)

# Manual pages, dated and versioned like the release.
set(klev_man_pages)
if(KLEV_CLAP_BUILT)
    set(KLEV_MAN_PLUGIN_FOLDERS ".IR /usr/lib/lv2 ,\nand the CLAP in\n.IR /usr/lib/clap .")
else()
    set(KLEV_MAN_PLUGIN_FOLDERS ".IR /usr/lib/lv2 .")
endif()
foreach(page klev-render.1 klev-saturation.1)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/${page}.in" "${CMAKE_CURRENT_BINARY_DIR}/man/${page}" @ONLY)
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz"
        COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" "${CMAKE_CURRENT_BINARY_DIR}/man/${page}"
                "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz"
        DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/man/${page}"
        VERBATIM)
    list(APPEND klev_man_pages "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz")
endforeach()

# The copyright file: this project's and JUCE's notices and the licences.
include("${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake")
klev_write_copyright("${CMAKE_CURRENT_BINARY_DIR}/doc/copyright")

add_custom_target(klev_desktop_files ALL
    DEPENDS ${klev_icon_files} ${klev_man_pages} "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz")

install(FILES packaging/${KLEV_PACKAGE_NAME}.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
       )
install(DIRECTORY "${klev_icon_dir}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES ${klev_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/doc/copyright" "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz"
        DESTINATION "${KLEV_DOC_DIR}")

# The release archive's own installer (system-wide or per user), at the top of the archive.
install(PROGRAMS packaging/install.sh DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
