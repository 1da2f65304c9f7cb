# Points the LV2 bundle's plug-in at our entry binary (source/lv2), which loads JUCE's binary
# and gives it the host's position. The editor stays in JUCE's binary. Run after JUCE writes
# the Turtle files, with -DBUNDLE=<path to Tandrel.lv2> -DWRAPPED=<JUCE's binary>
# -DENTRY=<our entry binary>.

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REPLACE "\ta lv2:Plugin ;\n\tlv2:binary <${WRAPPED}> ;" "\ta lv2:Plugin ;\n\tlv2:binary <${ENTRY}> ;" manifest "${manifest}")
if(NOT manifest MATCHES "lv2:binary <${ENTRY}>")
    message(FATAL_ERROR "The LV2 manifest no longer names <${WRAPPED}> for the plug-in; update cmake/Lv2Entry.cmake.")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
