# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): the components each package
# holds. The .deb installs under /usr and has Debian's changelog; the .tar.gz has install.sh,
# which installs for one user, at its top.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 tandrel_build_dir)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 tandrel_project)

if(CPACK_GENERATOR STREQUAL "DEB")
    set(tandrel_components plugins programs debian)
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    set(tandrel_components plugins programs archive)
    set(CPACK_PACKAGE_FILE_NAME "tandrel-${CPACK_PACKAGE_VERSION}-linux-x86_64")
endif()

set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS tandrel_components)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${tandrel_build_dir}" "${tandrel_project}" "${component}" "/")
endforeach()
