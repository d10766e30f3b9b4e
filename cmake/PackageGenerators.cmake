# Read by CPack once per generator: the .deb installs to /usr, the archive keeps a relative tree.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_SET_DESTDIR OFF)
    # dpkg-shlibdeps reads the binaries with that architecture's objdump and looks for their
    # libraries in its multiarch folders (a cross build's are arm64 on an amd64 machine).
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()

# The archive alone carries install.sh (component "archive", left out of every other install).
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${CPACK_KLEV_ARCHIVE_PROCESSOR}")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 klev_build_dir)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${klev_build_dir}" KlevSaturation archive /)
endif()
