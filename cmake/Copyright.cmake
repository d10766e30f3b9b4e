# A licence text as a copyright file's paragraph: every line indented, blank lines as " .".
function(klev_copyright_paragraph out text)
    string(STRIP "${text}" text)
    string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
    while(text MATCHES "\n\n")
        string(REPLACE "\n\n" "\n.\n" text "${text}")
    endwhile()
    string(REPLACE "\n" "\n " text " ${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# klev_library_stanza(<out> <copyright file> <folder> <file> <comment>): from a Debian copyright
# file, the stanza that covers <file>, as a stanza for <folder>/*: its copyright and its licence
# with the text inline (the same short name stands for other texts in other libraries' notices).
function(klev_library_stanza out copyright_file folder file comment)
    if(NOT EXISTS "${copyright_file}")
        message(FATAL_ERROR "no ${copyright_file}: the notices of the libraries linked in come from it")
    endif()
    file(READ "${copyright_file}" notices)
    string(APPEND notices "\n\n")
    string(REPLACE "\r" "" notices "${notices}")
    string(REGEX REPLACE "([][+*.^$()|?\\\\])" "\\\\\\1" pattern "${file}")
    if(NOT notices MATCHES "\n(Files:[^\n]*(\n [^\n]*)*[ \n]+${pattern}( [^\n]*)?(\n[^\n]+)*)\n\n")
        message(FATAL_ERROR "${copyright_file} has no stanza for ${file}")
    endif()
    set(stanza "${CMAKE_MATCH_1}")
    if(NOT stanza MATCHES "\nCopyright:([^\n]*(\n [^\n]*)*)\nLicense: *([^\n]+)((\n [^\n]*)*)")
        message(FATAL_ERROR "the stanza for ${file} in ${copyright_file} has no copyright and licence")
    endif()
    set(copyright "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_3}" license)
    set(text "${CMAKE_MATCH_4}")
    if(text STREQUAL "")
        string(REGEX REPLACE "([][+*.^$()|?\\\\])" "\\\\\\1" license_pattern "${license}")
        if(NOT notices MATCHES "\n\nLicense: *${license_pattern}\n( [^\n]*(\n [^\n]*)*)\n")
            message(FATAL_ERROR "${copyright_file} has no text for the licence ${license}")
        endif()
        set(text "\n${CMAKE_MATCH_1}")
    endif()
    set(${out} "Files: ${folder}/*\nCopyright:${copyright}\nLicense: ${license}${text}\nComment: ${comment}\n\n" PARENT_SCOPE)
endfunction()

# Writes the package's copyright file (machine-readable Debian format) to ${out}: this project's
# notice, JUCE's, and those of the parts of JUCE compiled into the binaries, copied from the
# copyright file of the JUCE source tree the build uses, with the licence texts; with the CLAP,
# the notices of the CLAP code compiled into it.
function(klev_write_copyright out)
    set(juce_copyright_file "${KLEV_JUCE_DIR}/debian/copyright")
    if(NOT EXISTS "${juce_copyright_file}")
        message(FATAL_ERROR "no ${juce_copyright_file}: the package's copyright file is made from it")
    endif()
    file(READ "${juce_copyright_file}" juce)
    string(APPEND juce "\n\n")

    if(NOT juce MATCHES "\nFiles: \\*\nCopyright: ([^\n]+)\n")
        message(FATAL_ERROR "JUCE's copyright file has no \"Files: *\" stanza")
    endif()
    set(JUCE_COPYRIGHT "${CMAKE_MATCH_1}")
    file(STRINGS "${KLEV_JUCE_DIR}/debian/changelog" juce_head LIMIT_COUNT 1)
    string(REGEX REPLACE "^juce \\(([^)]+)\\).*" "\\1" JUCE_VERSION "${juce_head}")

    # The bundled code that ends up in the binaries: plug-in SDKs (wrapping and hosting), text shaping.
    set(JUCE_STANZAS "")
    set(licenses "")
    foreach(files "modules/juce_audio_processors/format_types/VST3_SDK/\\*"
                  "modules/juce_audio_processors/format_types/VST3_SDK/base/\\*"
                  "modules/juce_audio_processors/format_types/LV2_SDK/\\*/\\*"
                  "modules/juce_audio_processors/format_types/LV2_SDK/lv2/\\*"
                  "modules/juce_graphics/fonts/harfbuzz/\\*"
                  "modules/juce_graphics/unicode/sheenbidi/\\*")
        if(NOT juce MATCHES "\n(Files: ${files}\n[^\n]+(\n[^\n]+)*)\n\n")
            message(FATAL_ERROR "JUCE's copyright file has no stanza for ${files}")
        endif()
        set(stanza "${CMAKE_MATCH_1}")
        string(REPLACE "Files: modules/" "Files: .deps/juce/modules/" stanza "${stanza}")
        string(APPEND JUCE_STANZAS "${stanza}\n\n")
        string(REGEX MATCH "\nLicense: ([^\n]+)" _ "${stanza}")
        list(APPEND licenses "${CMAKE_MATCH_1}")
    endforeach()
    list(REMOVE_DUPLICATES licenses)

    set(JUCE_LICENSES "")
    foreach(license IN LISTS licenses)
        string(REGEX REPLACE "([][+*.^$()|?\\\\])" "\\\\\\1" pattern "${license}")
        if(NOT juce MATCHES "\n(License: ${pattern}\n [^\n]*(\n [^\n]*)*)\n")
            message(FATAL_ERROR "JUCE's copyright file has no text for the licence ${license}")
        endif()
        set(text "${CMAKE_MATCH_1}")
        if(EXISTS "/usr/share/common-licenses/${license}" AND NOT text MATCHES "common-licenses")
            string(APPEND text "\n .\n On Debian systems, the complete text of this licence is in\n"
                               " /usr/share/common-licenses/${license}.")
        endif()
        string(APPEND JUCE_LICENSES "\n${text}\n")
    endforeach()

    file(READ "${PROJECT_SOURCE_DIR}/LICENSE" AGPL_TEXT)
    klev_copyright_paragraph(AGPL_TEXT "${AGPL_TEXT}")

    # The CLAP plug-in compiles in clap-juce-extensions, the CLAP headers and clap-helpers (all
    # three MIT, whose notices must travel with the binary).
    set(CLAP_STANZAS "")
    if(KLEV_CLAP_BUILT)
        # licence file in the unpacked tree | the folder as the stanza names it | what it is
        foreach(part "LICENSE.md|clap-juce-extensions|the CLAP plug-in's wrapper"
                     "clap-libs/clap/LICENSE|clap-juce-extensions/clap-libs/clap|the CLAP headers"
                     "clap-libs/clap-helpers/LICENSE|clap-juce-extensions/clap-libs/clap-helpers|CLAP's helpers")
            string(REPLACE "|" ";" part "${part}")
            list(GET part 0 license_file)
            list(GET part 1 folder)
            list(GET part 2 what)
            file(READ "${KLEV_CLAP_TREE}/${license_file}" text)
            if(NOT text MATCHES "Copyright (\\(c\\) )?([^\n]+)\n")
                message(FATAL_ERROR "no copyright line in ${KLEV_CLAP_TREE}/${license_file}")
            endif()
            string(APPEND CLAP_STANZAS "Files: ${folder}/*\nCopyright: ${CMAKE_MATCH_2}\nLicense: Expat\n"
                                       "Comment: ${what}, compiled into Klev Saturation.clap.\n\n")
        endforeach()
        file(READ "${KLEV_CLAP_TREE}/clap-libs/clap/LICENSE" mit)
        string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" mit "${mit}")
        klev_copyright_paragraph(mit "${mit}")
        string(APPEND CLAP_STANZAS "License: Expat\n${mit}\n\n")
    endif()

    # The libraries linked in from Debian's static archives (cmake/PortableLinking.cmake), with the
    # notices of the Debian packages they come from: the stanzas that cover the library's code.
    set(LIBRARY_STANZAS "")
    if(klev_flac_archive)
        # package | source file in the stanza | folder as the stanza names it | what it is
        foreach(part "libflac-dev|src/libFLAC/*|flac/src/libFLAC|libFLAC, linked into every program and plug-in of this package"
                     "libogg-dev|*|libogg|libogg (FLAC's container library), linked in with libFLAC"
                     "libjpeg62-turbo-dev|jdhuff.c|libjpeg-turbo/jpeg|libjpeg-turbo's JPEG library (the Independent JPEG Group's code), linked in for JUCE's image reader"
                     "libjpeg62-turbo-dev|jsimd.h|libjpeg-turbo/simd|libjpeg-turbo's SIMD extensions, linked in with it"
                     "libjpeg62-turbo-dev|turbojpeg.c|libjpeg-turbo|libjpeg-turbo's own code, linked in with it")
            string(REPLACE "|" ";" part "${part}")
            list(GET part 0 package)
            list(GET part 1 file)
            list(GET part 2 folder)
            list(GET part 3 what)
            klev_library_stanza(stanza "/usr/share/doc/${package}/copyright" "${folder}" "${file}" "${what}.")
            string(APPEND LIBRARY_STANZAS "${stanza}")
        endforeach()
    endif()

    configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${out}" @ONLY)
endfunction()
