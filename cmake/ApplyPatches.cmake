# Patches kept beside the build for code that comes from outside (the CLAP extensions, JUCE's
# format wrappers): applied to a copy in the build folder, never to the source itself.

# Applies each patch (-p1, in the order given) inside FOLDER; one that does not apply exactly
# (no fuzz: a hunk whose context moved may land in the wrong place) stops the configure step,
# naming WHAT it was meant for.
function(klev_apply_patches folder what)
    find_program(KLEV_PATCH_PROGRAM patch REQUIRED)
    foreach(patch IN LISTS ARGN)
        execute_process(COMMAND "${KLEV_PATCH_PROGRAM}" -p1 --forward --silent --fuzz=0 -i "${patch}"
                        WORKING_DIRECTORY "${folder}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply to ${what}")
        endif()
    endforeach()
endfunction()

# Sets OUT to a stamp naming the source (its text SOURCE_STAMP) and the patches' contents, so that
# a copy is made again when either changes.
function(klev_patch_stamp out source_stamp)
    set(text "${source_stamp}")
    foreach(patch IN LISTS ARGN)
        file(SHA256 "${patch}" patch_hash)
        string(APPEND text " ${patch_hash}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
