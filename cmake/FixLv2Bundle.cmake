# Mends the Turtle that JUCE 7.0.5's LV2 helper writes, so that the bundle validates against
# the LV2 schemas. Run after the helper, with -DBUNDLE=<path to Tandrel.lv2> -DPLUGIN_URI=<uri>.
# Each edit keeps the meaning hosts rely on and only corrects the vocabulary used. An edit
# that finds nothing to change fails the build: JUCE's output has changed, and the bundle
# would otherwise ship unmended without anyone noticing.

# Replaces `from` by `to` in the text, or else the alternative `from2` by `to2` (JUCE writes
# some lists in one of two shapes); fails when neither is there. `what` names the edit in
# the message. Texts hold semicolons, so they are only ever passed as single arguments.
function(tandrel_edit_turtle text_variable what from to)
    set(text "${${text_variable}}")
    string(FIND "${text}" "${from}" at)

    if(NOT at EQUAL -1)
        string(REPLACE "${from}" "${to}" text "${text}")
    elseif(ARGC EQUAL 6 AND NOT "${ARGV4}" STREQUAL "")
        string(FIND "${text}" "${ARGV4}" at)

        if(at EQUAL -1)
            message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: ${what}: the text to mend is no longer in JUCE's Turtle; update the edit.")
        endif()

        string(REPLACE "${ARGV4}" "${ARGV5}" text "${text}")
    else()
        message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: ${what}: the text to mend is no longer in JUCE's Turtle; update the edit.")
    endif()

    set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

# The plug-in is also a doap:Project (the domain of doap:maintainer and doap:release), and
# an e-mail address is a mailto: IRI.
file(READ "${BUNDLE}/dsp.ttl" dsp)
tandrel_edit_turtle(dsp "the plug-in as a doap:Project"
    "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , doap:Project ;\n\tdoap:name")
if(NOT dsp MATCHES "foaf:mbox <[^:>]+@[^>]+>")
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: the e-mail address as a mailto: IRI: no plain address in JUCE's Turtle; update the edit.")
endif()
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" dsp "${dsp}")
# Parameters are not ports: their two states are already spelt out by the scale points.
tandrel_edit_turtle(dsp "port properties on parameters"
    "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# The presets store the program number under a property that nothing defines.
file(READ "${BUNDLE}/manifest.ttl" manifest)
if(NOT manifest MATCHES "rdf:Property")
    tandrel_edit_turtle(manifest "the rdf: prefix"
        "@prefix rdfs:" "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix rdfs:")
    string(APPEND manifest "\n<${PLUGIN_URI}:Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n\trdfs:comment \"Index of the factory preset a preset selects.\" ;\n\trdfs:range xsd:int .\n")
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()

# The options interface is extension data and "no user resize" is a feature, not the other
# way round. JUCE writes the two lists one way for a resizable editor and another for a
# fixed-size one; either is mended.
file(READ "${BUNDLE}/ui.ttl" ui)
tandrel_edit_turtle(ui "the editor's extension data"
    "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;")
tandrel_edit_turtle(ui "the editor's optional features"
    "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;" "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\tui:noUserResize ,\n\t\topts:options ;"
    "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;" "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\topts:options ;")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
