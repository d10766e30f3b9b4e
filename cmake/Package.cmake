# CPack: `cmake --build build --target package` writes the Debian package
# klev-saturation_<version>_<dpkg architecture>.deb and the release archive
# klev-saturation-<version>-linux-<processor>.tar.gz (amd64 and x86_64 on a PC, arm64 and aarch64
# on 64-bit ARM, also when cross-built: scripts/build-arm64.sh).
set(CPACK_PACKAGE_NAME "${KLEV_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_CONTACT "Tarnwick <${KLEV_CONTACT}>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KLEV_SUMMARY}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KLEV_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackageGenerators.cmake")

# Debian 12 and derivatives.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The architecture the binaries are built for, as dpkg names it: from the compiler's multiarch
# triplet (x86_64-linux-gnu is amd64, aarch64-linux-gnu arm64), so that a cross build's package is
# named for the machine it runs on; the build machine's own where the compiler names none.
find_program(KLEV_DPKG_ARCHITECTURE dpkg-architecture)
find_program(KLEV_DPKG dpkg)
if(KLEV_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND "${KLEV_DPKG_ARCHITECTURE}" -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE klev_deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
elseif(KLEV_DPKG AND NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND "${KLEV_DPKG}" --print-architecture OUTPUT_VARIABLE klev_deb_architecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT klev_deb_architecture)
    set(klev_deb_architecture amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${klev_deb_architecture}")
set(CPACK_KLEV_ARCHIVE_PROCESSOR "${CMAKE_SYSTEM_PROCESSOR}") # read by PackageGenerators.cmake
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these X11 libraries with dlopen when a window opens (editor, app), so dpkg-shlibdeps
# cannot see them; the computed dependencies are added to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(KLEV_CLAP_BUILT)
    set(KLEV_PLUGIN_FORMATS_TEXT "VST3, LV2 and CLAP")
else()
    set(KLEV_PLUGIN_FORMATS_TEXT "VST3 and LV2")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
An analogue-style saturation effect with four characters: Tape (soft, with a
head bump, a closing low-pass and optional wow and flutter), Tube (asymmetric,
even harmonics), Transistor (a harder knee) and Fuzz. Drive up to 36 dB, 4x
oversampled, tone tilt, auto gain, mix and output.
.
This package holds the effect as ${KLEV_PLUGIN_FORMATS_TEXT} plug-ins, as a
standalone application (klev-saturation) and as an offline renderer for
audio files (klev-render).")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "")

# The release archive: the same tree under one folder, with its install script at the top.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

include(CPack)
