# What `cmake --install` puts where, and the packages `cpack` makes from it.
#
# Under the install prefix, in the folders Linux hosts search:
#   lib/vst3/Tandrel.vst3, lib/lv2/Tandrel.lv2                           component plugins
#   bin/tandrel (the Standalone), bin/tandrel-render, their man pages,
#   the menu entry, its icon and the copyright file                      component programs
#   share/doc/tandrel/changelog.gz                                        component debian (.deb only)
#   install.sh, which installs the rest for one user                      component archive (.tar.gz only)
#
# `cpack` (run in the build folder, after the build) makes tandrel_<version>_amd64.deb, installed
# under /usr, and tandrel-<version>-linux-x86_64.tar.gz, whose install.sh installs into ~/.vst3,
# ~/.lv2 and ~/.local. Both package the binaries already built: nothing is compiled again.

include(GNUInstallDirs)

# `cmake --install --strip` and cpack strip what install(TARGETS) installs; the bundles' shared
# objects and the renamed Standalone are copied as files, so they are stripped here alike, each
# by the component that installs it.
function(tandrel_strip_installed component)
    string(REPLACE ";" "\" \"" patterns "${ARGN}")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB_RECURSE objects LIST_DIRECTORIES false \"${patterns}\")
            foreach(object IN LISTS objects)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${object}\" COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()" COMPONENT ${component})
endfunction()

set(TANDREL_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(TANDREL_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Tandrel_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")

install(DIRECTORY "${TANDREL_VST3_BUNDLE}" DESTINATION lib/vst3 COMPONENT plugins USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${TANDREL_LV2_BUNDLE}" DESTINATION lib/lv2 COMPONENT plugins USE_SOURCE_PERMISSIONS)
tandrel_strip_installed(plugins "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/Tandrel.vst3/*.so"
                                "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/Tandrel.lv2/*.so")

install(TARGETS tandrel-render RUNTIME DESTINATION bin COMPONENT programs)
install(PROGRAMS "$<TARGET_FILE:Tandrel_Standalone>" DESTINATION bin RENAME tandrel COMPONENT programs)
tandrel_strip_installed(programs "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tandrel")
install(FILES "${TANDREL_PACKAGING_DIR}/tandrel.desktop" DESTINATION share/applications COMPONENT programs)
install(FILES "${TANDREL_PACKAGING_DIR}/tandrel.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT programs)

configure_file("${TANDREL_PACKAGING_DIR}/copyright.in" "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright" DESTINATION share/doc/tandrel COMPONENT programs)

# Debian wants a changelog beside the copyright file, compressed the way its tools do it.
find_program(GZIP_PROGRAM gzip REQUIRED)
string(TIMESTAMP TANDREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${TANDREL_PACKAGING_DIR}/changelog.in" "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" @ONLY)

# Man pages, gzipped: the Standalone's is written by hand; tandrel-render's is made from its own
# --help and --version at every build, so the two never disagree. The render runs in the build's
# sandbox like every other custom step.
set(TANDREL_MAN_PAGES "${CMAKE_CURRENT_BINARY_DIR}/packaging/tandrel.1.gz")
set(TANDREL_DOC_FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/packaging/tandrel.1.gz"
    COMMAND "${GZIP_PROGRAM}" -9nc "${TANDREL_PACKAGING_DIR}/tandrel.1" > "${CMAKE_CURRENT_BINARY_DIR}/packaging/tandrel.1.gz"
    DEPENDS "${TANDREL_PACKAGING_DIR}/tandrel.1"
    VERBATIM)
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz"
    COMMAND "${GZIP_PROGRAM}" -9nc "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog" > "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz"
    DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog"
    VERBATIM)

find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
    set(render_page "${CMAKE_CURRENT_BINARY_DIR}/packaging/tandrel-render.1")
    add_custom_command(OUTPUT "${render_page}.gz"
        COMMAND "${HELP2MAN_PROGRAM}" --no-info --no-discard-stderr
            --name "render a click track to an audio file" --section 1
            --output "${render_page}" "$<TARGET_FILE:tandrel-render>"
        COMMAND "${GZIP_PROGRAM}" -9nf "${render_page}"
        DEPENDS tandrel-render
        VERBATIM)
    list(APPEND TANDREL_MAN_PAGES "${render_page}.gz")
else()
    message(STATUS "help2man not found: tandrel-render is installed without its man page (scripts/install-dependencies.sh --tests installs it).")
endif()

add_custom_target(tandrel_package_files ALL DEPENDS ${TANDREL_MAN_PAGES} ${TANDREL_DOC_FILES})
install(FILES ${TANDREL_MAN_PAGES} DESTINATION share/man/man1 COMPONENT programs)
install(FILES ${TANDREL_DOC_FILES} DESTINATION share/doc/tandrel COMPONENT debian)
install(PROGRAMS "${TANDREL_PACKAGING_DIR}/install.sh" DESTINATION . COMPONENT archive)

#==============================================================================
set(CPACK_PACKAGE_NAME "tandrel")
set(CPACK_PACKAGE_VENDOR "Tandrel Audio")
set(CPACK_PACKAGE_CONTACT "Tandrel Audio <support@tandrel.app>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "click track plug-in (VST3, LV2) and practice metronome")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TANDREL_WEB_HOST_URL}")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_THREADS 0)

# Each generator takes its own components (cmake/CPackPerGenerator.cmake): the .deb has no
# install.sh, the .tar.gz no Debian changelog.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake")

set(CPACK_DEBIAN_PACKAGE_NAME "tandrel")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X11 libraries for every window at run time (dlopen), so dpkg-shlibdeps cannot
# see them; the cpack adds what it finds in the binaries to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
# The Standalone offers JACK (and PipeWire's JACK) when libjack is there; it loads it at run time.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; cpack indents this text and marks the
# empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tandrel adds a per-beat click pattern to a DAW track: accent, normal and
ghost sounds, one to four slots per beat, swing, a pocket of up to 100 ms
either way and double time, exactly on the host's beats. It is silent the
instant the host stops and follows loops and jumps.

This package holds the VST3 and LV2 plug-ins, the Standalone practice
metronome (tandrel) and tandrel-render, which renders a click track for a
tempo map to a WAV or FLAC file.")


include(CPack)
