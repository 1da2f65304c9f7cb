# Mends the Turtle that JUCE 7.0.5's LV2 helper writes, so that the bundle validates against
# the LV2 schemas and names what hosts show. Run after the helper, with -DBUNDLE=<path to
# Tandrel.lv2> -DPLUGIN_URI=<uri> -DHOMEPAGE=<product homepage> -DLICENSE=<licence IRI>.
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

# The plug-in is a utility: hosts file plug-ins under their class's label, and Ardour turns
# "Utility Plugin" into its tag "utility", the one it gives metronomes and click generators.
# JUCE only ever writes the bare lv2:Plugin, which hosts list as "Plugin", nowhere in particular.
# It is also a doap:Project (the domain of doap:maintainer and doap:release) with the product's
# homepage and licence, and an e-mail address is a mailto: IRI. (lilv takes the first class it
# knows in IRI order, and lv2core's come before doap's, so the project type never names the
# class; the manifest's lv2:Plugin is its parent class and names none.)
file(READ "${BUNDLE}/dsp.ttl" dsp)
tandrel_edit_turtle(dsp "the plug-in's class, homepage and licence"
    "\ta lv2:Plugin ;\n\tdoap:name"
    "\ta lv2:UtilityPlugin , doap:Project ;\n\tdoap:homepage <${HOMEPAGE}> ;\n\tdoap:license <${LICENSE}> ;\n\tdoap:name")
if(NOT dsp MATCHES "foaf:mbox <[^:>]+@[^>]+>")
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: the e-mail address as a mailto: IRI: no plain address in JUCE's Turtle; update the edit.")
endif()
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" dsp "${dsp}")
# The parameters as JUCE declares them (patch properties), read before the edits below: name,
# label, default, minimum, maximum and whether it is an on/off switch. Turtle is full of
# semicolons, which CMake takes for list separators, so they are read from an escaped copy.
string(REPLACE ";" "<semicolon>" escaped "${dsp}")
string(REGEX MATCHALL "plug:[A-Za-z0-9_]+\n\ta lv2:Parameter <semicolon>\n\trdfs:label \"[^\"]*\" <semicolon>\n\trdfs:range atom:Float <semicolon>\n\tlv2:default [^ \n]+ <semicolon>\n\tlv2:minimum [^ \n]+ <semicolon>\n\tlv2:maximum [^ \t\n]+[ \t]*(<semicolon>\n\tlv2:portProperty[^\n]*)?"
    parameters "${escaped}")
if(NOT parameters)
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: the parameters as control ports: no lv2:Parameter in JUCE's Turtle; update the edit.")
endif()

# Parameters are not ports: their two states are already spelt out by the scale points.
tandrel_edit_turtle(dsp "port properties on parameters"
    "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "")

# Ardour 7 shows a patch property as 0 until it has set it itself, and never takes the value
# the plug-in reports, while it shows, saves and automates a control port as it should. So
# every parameter also becomes a control input port after JUCE's own ports, in JUCE's order,
# which the LV2 entry (source/lv2/ParameterPorts.h) hands on to the plug-in as patch:Set
# messages. The properties stay readable, so the plug-in's own reports still mean something,
# but not writable: a host would otherwise list every parameter twice.
set(entry_ports_header "${CMAKE_CURRENT_LIST_DIR}/../source/lv2/ParameterPorts.h")
file(READ "${entry_ports_header}" entry_ports)
string(REGEX MATCHALL "{ \"[A-Za-z0-9_]+\", [-0-9.]+f }" entry_ports "${entry_ports}")
list(LENGTH parameters parameter_count)
list(LENGTH entry_ports entry_port_count)
if(NOT parameter_count EQUAL entry_port_count)
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: JUCE declares ${parameter_count} parameters, the LV2 entry maps ${entry_port_count} ports (${entry_ports_header}).")
endif()
string(FIND "${dsp}" "\t\tlv2:index 8 ;\n" last_juce_port)
string(FIND "${dsp}" "\t\tlv2:index 9 ;\n" port_after_juce)
if(last_juce_port EQUAL -1 OR NOT port_after_juce EQUAL -1)
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: JUCE's ports no longer end at index 8, where the LV2 entry's parameter ports follow; update both.")
endif()
set(control_ports "")
set(index 9)
foreach(parameter entry_port IN ZIP_LISTS parameters entry_ports)
    string(REGEX MATCH "^plug:([A-Za-z0-9_]+)\n.*rdfs:label (\"[^\"]*\").*lv2:default ([^ \n]+) .*lv2:minimum ([^ \n]+) .*lv2:maximum ([^ \t\n<]+)" found "${parameter}")
    set(symbol "${CMAKE_MATCH_1}")
    set(label "${CMAKE_MATCH_2}")
    set(default "${CMAKE_MATCH_3}")
    set(minimum "${CMAKE_MATCH_4}")
    set(maximum "${CMAKE_MATCH_5}")
    string(REGEX MATCH "^{ \"([A-Za-z0-9_]+)\", ([-0-9.]+)f }$" found "${entry_port}")
    if(NOT symbol STREQUAL CMAKE_MATCH_1 OR NOT default EQUAL CMAKE_MATCH_2)
        message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: port ${index} is ${symbol} (default ${default}) in JUCE's Turtle but ${CMAKE_MATCH_1} (default ${CMAKE_MATCH_2}) in the LV2 entry (${entry_ports_header}).")
    endif()
    string(APPEND control_ports "\t] , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index ${index} ;\n"
        "\t\tlv2:symbol \"${symbol}\" ;\n\t\tlv2:name ${label} ;\n\t\tlv2:default ${default} ;\n"
        "\t\tlv2:minimum ${minimum} ;\n\t\tlv2:maximum ${maximum} ;\n")
    if(parameter MATCHES "lv2:toggled")
        string(APPEND control_ports "\t\tlv2:portProperty lv2:toggled ;\n")
    endif()
    math(EXPR index "${index} + 1")
endforeach()
tandrel_edit_turtle(dsp "the parameters as control ports"
    "\n\t] ;\n\topts:supportedOption" "\n${control_ports}\t] ;\n\topts:supportedOption")
string(REPLACE ";" "<semicolon>" escaped "${dsp}")
string(REGEX REPLACE "\tpatch:writable\n(\t\tplug:[A-Za-z0-9_]+ (,|<semicolon>)\n)+" "" edited "${escaped}")
if(edited STREQUAL escaped)
    message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: the parameters as control ports: no patch:writable list in JUCE's Turtle; update the edit.")
endif()
string(REPLACE "<semicolon>" ";" dsp "${edited}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# The presets store the program number under a property that nothing defines.
file(READ "${BUNDLE}/manifest.ttl" manifest)

# A host applies a preset's port values itself and shows them; the plug-in's program sets the
# same values inside the plug-in, where a host that owns the ports never sees them. So every
# factory preset also names the values its program gives the parameter ports: the three
# volumes from the factory preset table (source/engine/plugin/FactoryPresets.cpp), and every role
# unmuted, as a program leaves them. The master volume and the hi-cut a program keeps.
if(NOT manifest MATCHES "pset:value")
    set(presets_source "${CMAKE_CURRENT_LIST_DIR}/../source/engine/plugin/FactoryPresets.cpp")
    file(READ "${presets_source}" presets_text)
    string(REGEX MATCHALL "{ \"[^\"]+\", +{ [0-9, ]+}, +{ [0-9]+, [0-9]+, [0-9]+ }" presets "${presets_text}")
    string(REPLACE ";" "<semicolon>" escaped "${manifest}")
    string(REGEX MATCHALL "rdfs:label \"[^\"]+\" <semicolon>\n\tstate:state " labelled_presets "${escaped}")
    list(LENGTH presets preset_count)
    list(LENGTH labelled_presets labelled_count)
    if(preset_count EQUAL 0 OR NOT preset_count EQUAL labelled_count)
        message(FATAL_ERROR "cmake/FixLv2Bundle.cmake: the presets' port values: ${preset_count} factory presets in ${presets_source}, ${labelled_count} presets in JUCE's manifest; update the edit.")
    endif()
    foreach(preset IN LISTS presets)
        string(REGEX MATCH "^{ \"([^\"]+)\", +{ [0-9, ]+}, +{ ([0-9]+), ([0-9]+), ([0-9]+) }$" found "${preset}")
        set(name "${CMAKE_MATCH_1}")
        string(CONCAT ports "\tlv2:port [ lv2:symbol \"accentVolume\" ; pset:value ${CMAKE_MATCH_2}.0 ] ,\n"
                  "\t\t[ lv2:symbol \"normalVolume\" ; pset:value ${CMAKE_MATCH_3}.0 ] ,\n"
                  "\t\t[ lv2:symbol \"ghostVolume\" ; pset:value ${CMAKE_MATCH_4}.0 ] ,\n"
                  "\t\t[ lv2:symbol \"accentMute\" ; pset:value 0.0 ] ,\n"
                  "\t\t[ lv2:symbol \"normalMute\" ; pset:value 0.0 ] ,\n"
                  "\t\t[ lv2:symbol \"ghostMute\" ; pset:value 0.0 ] ;\n")
        tandrel_edit_turtle(manifest "the port values of preset ${name}"
            "\trdfs:label \"${name}\" ;\n\tstate:state [" "\trdfs:label \"${name}\" ;\n${ports}\tstate:state [")
    endforeach()
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()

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
