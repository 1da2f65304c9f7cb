# Points the LV2 bundle's plug-in and editor at our entry binary (source/lv2), which loads
# JUCE's binary, gives the plug-in the host's position and its parameter ports, and lets the
# editor tell the host the values the plug-in chose. Run after JUCE writes the Turtle files,
# with -DBUNDLE=<path to Tandrel.lv2> -DWRAPPED=<JUCE's binary> -DENTRY=<our entry binary>.

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REPLACE "\ta lv2:Plugin ;\n\tlv2:binary <${WRAPPED}> ;" "\ta lv2:Plugin ;\n\tlv2:binary <${ENTRY}> ;" manifest "${manifest}")
string(REPLACE "\ta ui:X11UI ;\n\tlv2:binary <${WRAPPED}> ;" "\ta ui:X11UI ;\n\tlv2:binary <${ENTRY}> ;" manifest "${manifest}")
if(NOT manifest MATCHES "a lv2:Plugin ;\n\tlv2:binary <${ENTRY}>" OR NOT manifest MATCHES "a ui:X11UI ;\n\tlv2:binary <${ENTRY}>")
    message(FATAL_ERROR "The LV2 manifest no longer names <${WRAPPED}> for the plug-in and its editor; update cmake/Lv2Entry.cmake.")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
