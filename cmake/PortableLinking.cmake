# What the shipped binaries need at run time: only libraries that every current Linux desktop has
# under one name (glibc, the GCC runtime, X11, ALSA, FreeType, Fontconfig, libpng16 and zlib).
#
# FLAC (with Ogg) and JPEG are another matter: the same libraries are libFLAC.so.8, .12 or .14 and
# libjpeg.so.8 or .62 from one distribution to the next, so a binary linked to Debian 12's fails to
# load on Ubuntu or Debian 13. They are linked in from Debian's own static archives instead, and
# their symbols kept inside each binary (--exclude-libs): a host that has its own libjpeg.so.8 or
# libFLAC loaded keeps calling its own, and the plug-in calls its own copy, never the host's.
#
# The GCC runtime stays shared: every host written in C++ has libstdc++.so.6 loaded already, one
# copy in the process is the one the host's own plug-ins share, and its symbol versions are a floor
# that the package check holds down (scripts/check-portability.sh).

# klev_static_archive(<variable> <name>): the full path of lib<name>.a, or a clear error naming the
# Debian package that ships it.
function(klev_static_archive variable name package)
    find_library(${variable} NAMES "lib${name}.a" NO_CACHE)
    if(NOT ${variable})
        message(FATAL_ERROR "lib${name}.a not found: install ${package} (scripts/setup.sh does)")
    endif()
    set(${variable} "${${variable}}" PARENT_SCOPE)
endfunction()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    klev_static_archive(klev_flac_archive FLAC libflac-dev)
    klev_static_archive(klev_ogg_archive ogg libogg-dev)
    klev_static_archive(klev_jpeg_archive jpeg libjpeg-dev)

    # FLAC for the renderer's reader and writer (through JUCE's FlacAudioFormat).
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(FLAC REQUIRED flac)
    add_library(klev_flac INTERFACE)
    target_include_directories(klev_flac INTERFACE ${FLAC_INCLUDE_DIRS})
    target_link_libraries(klev_flac INTERFACE "${klev_flac_archive}" "${klev_ogg_archive}" m)
    target_link_options(klev_flac INTERFACE "LINKER:--exclude-libs,libFLAC.a:libogg.a")

    # JUCE links libpng and libjpeg through one pkg-config target: keep libpng16.so.16 shared, take
    # libjpeg from its archive.
    set(klev_image_libraries "")
    get_target_property(juce_image_libraries pkgconfig_JUCE_IMG_LINUX_DEPS INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS juce_image_libraries)
        if(library MATCHES "/libjpeg\\.so$")
            set(library "${klev_jpeg_archive}")
        endif()
        list(APPEND klev_image_libraries "${library}")
    endforeach()
    if(NOT klev_image_libraries MATCHES "libjpeg\\.a")
        message(FATAL_ERROR "JUCE's image libraries (${juce_image_libraries}) name no libjpeg.so to replace")
    endif()
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES INTERFACE_LINK_LIBRARIES "${klev_image_libraries}")
    set_property(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS APPEND PROPERTY INTERFACE_LINK_OPTIONS "LINKER:--exclude-libs,libjpeg.a")
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
    add_library(klev_flac INTERFACE)
    target_link_libraries(klev_flac INTERFACE PkgConfig::FLAC)
endif()
