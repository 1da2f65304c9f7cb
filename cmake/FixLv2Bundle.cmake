# Mends the Turtle that JUCE 7.0.5's LV2 helper writes, so that the bundle validates against
# the LV2 schemas. Run after the helper, with -DBUNDLE=<path to Tandrel.lv2> -DPLUGIN_URI=<uri>.
# Each edit keeps the meaning hosts rely on and only corrects the vocabulary used.

function(tandrel_replace_in_file file from to)
    file(READ "${file}" text)
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${file}" "${text}")
endfunction()

# The plug-in is also a doap:Project (the domain of doap:maintainer and doap:release), and
# an e-mail address is a mailto: IRI.
tandrel_replace_in_file("${BUNDLE}/dsp.ttl" "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , doap:Project ;\n\tdoap:name")
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" dsp "${dsp}")
# Parameters are not ports: their two states are already spelt out by the scale points.
string(REPLACE "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# The presets store the program number under a property that nothing defines.
file(READ "${BUNDLE}/manifest.ttl" manifest)
if(NOT manifest MATCHES "rdf:Property")
    string(REPLACE "@prefix rdfs:" "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix rdfs:" manifest "${manifest}")
    string(APPEND manifest "\n<${PLUGIN_URI}:Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n\trdfs:comment \"Index of the factory preset a preset selects.\" ;\n\trdfs:range xsd:int .\n")
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()

# The options interface is extension data and "no user resize" is a feature, not the other way round.
file(READ "${BUNDLE}/ui.ttl" ui)
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;" ui "${ui}")
string(REPLACE "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;" "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\tui:noUserResize ,\n\t\topts:options ;" ui "${ui}")
# A fixed-size editor is written with "no user resize" as its feature already; only the
# options interface has to leave the feature list.
string(REPLACE "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;" "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;" ui "${ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
