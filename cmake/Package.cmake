# CPack: `cmake --build build --target package` writes the Debian package
# klev-saturation_<version>_amd64.deb and the release archive klev-saturation-<version>-linux-x86_64.tar.gz.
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
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
An analogue-style saturation effect with four characters: Tape (soft, with a
head bump, a closing low-pass and optional wow and flutter), Tube (asymmetric,
even harmonics), Transistor (a harder knee) and Fuzz. Drive up to 36 dB, 4x
oversampled, tone tilt, auto gain, mix and output.
.
This package holds the effect as VST3 and LV2 plug-ins, as a standalone
application (klev-saturation) and as an offline renderer for audio files
(klev-render).")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "")

# The release archive: the same tree under one folder, with its install script at the top.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

include(CPack)
