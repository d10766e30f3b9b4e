# Corrects the TTL that JUCE's LV2 generator writes into the bundle, run after each link:
#   cmake -DBUNDLE=<folder of the .lv2 bundle> -DCONTACT=<e-mail address> -P FixLv2Metadata.cmake
# Each edit must find what it expects: if a JUCE update writes the TTL differently, the build stops
# here instead of shipping metadata nobody has checked.
cmake_minimum_required(VERSION 3.22)

function(edit_exactly text_var from to why)
    string(FIND "${${text_var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "LV2 metadata: cannot ${why}: JUCE's TTL no longer contains\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" edited "${${text_var}}")
    set(${text_var} "${edited}" PARENT_SCOPE)
endfunction()

# --- dsp.ttl: the plug-in ---
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(FIND "${dsp}" "lv2:DistortionPlugin" done)
if(done EQUAL -1)
    # Hosts sort plug-ins by their LV2 class; doap:maintainer and doap:release belong to a doap:Project.
    edit_exactly(dsp "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n"
                 "give the plug-in its class")
    # JUCE writes the address as it is, which a reader resolves as a file next to the TTL.
    edit_exactly(dsp "foaf:mbox <${CONTACT}>" "foaf:mbox <mailto:${CONTACT}>" "make the contact a mailto: address")
    file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")
endif()

# --- ui.ttl: ui:noUserResize is a feature and opts:interface is extension data, not the reverse ---
file(READ "${BUNDLE}/ui.ttl" ui)
string(FIND "${ui}" "lv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;" done)
if(done EQUAL -1)
    edit_exactly(ui "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;"
                 "\t\topts:interface ,\n\t\tui:resize ;" "drop a feature from the UI's extension data")
    edit_exactly(ui "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;"
                 "\t\tui:noUserResize ,\n\t\topts:options ;" "drop extension data from the UI's features")
    file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
endif()

# --- manifest.ttl: the UI's size is fixed; say so where hosts that read only the manifest look ---
# jalv reads whether its window may be resized from the manifest alone: told nothing there, it lets
# the user stretch its window around an editor that cannot follow.
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(FIND "${manifest}" "lv2:optionalFeature ui:noUserResize" done)
if(done EQUAL -1)
    edit_exactly(manifest "\ta ui:X11UI ;\n\tlv2:binary <libKlev%20Saturation.so> ;\n"
                 "\ta ui:X11UI ;\n\tlv2:binary <libKlev%20Saturation.so> ;\n\tlv2:optionalFeature ui:noUserResize ;\n"
                 "declare the UI's fixed size in the manifest")
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()
