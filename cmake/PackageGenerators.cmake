# Read by CPack once per generator: the .deb installs to /usr, the archive keeps a relative tree.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_SET_DESTDIR OFF)
endif()

# The archive alone carries install.sh (component "archive", left out of every other install).
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-linux-${CPACK_KLEV_ARCHIVE_PROCESSOR}")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 klev_build_dir)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${klev_build_dir}" KlevSaturation archive /)
endif()
