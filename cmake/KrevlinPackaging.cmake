# SPDX-License-Identifier: BSD-3-Clause
#
# Debian packages with CPack (`cpack -G DEB` in the build folder, or
# `./run package`): libkrevlin1 (the shared object), libkrevlin-dev (headers,
# the unversioned symlink, the CMake package, the .pc file, the HTML
# reference) and krevlin-tools (the program and its man page). Configure with
# -DCMAKE_INSTALL_PREFIX=/usr so that the library goes into the multiarch
# directory (/usr/lib/<triplet>) and the program needs no RUNPATH.

set(KREVLIN_DEB_MAINTAINER "The Krevlin developers <krevlin@example.org>" CACHE STRING
    "Maintainer field of the Debian packages (a site's packager puts their own)")
set(KREVLIN_DEB_RELEASE 1 CACHE STRING "Debian revision of the packages")
set(_deb_version ${PROJECT_VERSION}-${KREVLIN_DEB_RELEASE})

# The files every Debian package carries in /usr/share/doc/<package>: the
# license and the packaging changelog. Only installed for the packages
# (EXCLUDE_FROM_ALL: a plain `cmake --install` leaves them out).
string(TIMESTAMP _deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(_deb_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${_deb_dir}/copyright COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${_deb_dir}/changelog @ONLY)
find_program(KREVLIN_GZIP gzip)
if(KREVLIN_GZIP)
  add_custom_command(OUTPUT ${_deb_dir}/changelog.Debian.gz
    COMMAND ${KREVLIN_GZIP} -9nc ${_deb_dir}/changelog > ${_deb_dir}/changelog.Debian.gz
    DEPENDS ${_deb_dir}/changelog)
  add_custom_command(OUTPUT ${_deb_dir}/changelog.gz
    COMMAND ${KREVLIN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${_deb_dir}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  add_custom_target(krevlin-deb-docs ALL
    DEPENDS ${_deb_dir}/changelog.Debian.gz ${_deb_dir}/changelog.gz)
  foreach(_c lib dev tools)
    if(_c STREQUAL "lib")
      set(_pkg libkrevlin1)
    elseif(_c STREQUAL "dev")
      set(_pkg libkrevlin-dev)
    else()
      set(_pkg krevlin-tools)
    endif()
    install(FILES ${_deb_dir}/copyright ${_deb_dir}/changelog.Debian.gz ${_deb_dir}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg} COMPONENT ${_c} EXCLUDE_FROM_ALL)
  endforeach()
endif()

# The library's control files: the symbols file gives each version node the
# release that introduced it, so a program that calls a function of
# KREVLIN_1.1 depends on libkrevlin1 (>= 1.1.0), one that calls only 1.0
# functions on (>= 1.0.0); shlibs for tools that read no symbols file; the
# ldconfig trigger.
if(CMAKE_NM)
  add_custom_command(OUTPUT ${_deb_dir}/control/symbols
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIB=$<TARGET_FILE:Krevlin>
            -DOUT=${_deb_dir}/control/symbols
            -P ${PROJECT_SOURCE_DIR}/cmake/debian/make_symbols.cmake
    DEPENDS Krevlin ${PROJECT_SOURCE_DIR}/cmake/debian/make_symbols.cmake
    COMMENT "Writing the Debian symbols file of libkrevlin1")
  add_custom_target(krevlin-deb-symbols ALL DEPENDS ${_deb_dir}/control/symbols)
else()
  message(STATUS "Debian packages: no nm found, libkrevlin1 gets no symbols file")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/shlibs.in ${_deb_dir}/control/shlibs @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${_deb_dir}/control/triggers COPYONLY)
# ldconfig runs from the trigger; these scripts replace the ones CPack would
# write to call it.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${_deb_dir}/control/postinst COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${_deb_dir}/control/postrm COPYONLY)

set(CPACK_PACKAGE_NAME krevlin)
set(CPACK_PACKAGE_VENDOR "The Krevlin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/KrevlinCPackOptions.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL lib dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KREVLIN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KREVLIN_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds libKrevlin.so.1 of this build for krevlin-tools; the
# dependency on libkrevlin1 is the component dependency below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libkrevlin1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${_deb_dir}/control/shlibs
    ${_deb_dir}/control/triggers ${_deb_dir}/control/postinst ${_deb_dir}/control/postrm)
if(CMAKE_NM)
  list(APPEND CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${_deb_dir}/control/symbols)
endif()
set(CPACK_DEBIAN_LIB_DESCRIPTION "numerical and signal-processing routines for LLRF stations
libKrevlin.so.1 demodulates raw 16-bit RF samples into I/Q, amplitude and
phase, averages them over time windows, calibrates IQ modulators by least
squares and fits cosines, circles and polynomials, for the RF stations of a
particle accelerator. It is a C++17 library with a plain C interface, meant
for EPICS IOCs.

This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkrevlin-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libkrevlin1 (= ${_deb_version})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "numerical and signal-processing routines for LLRF stations (development)
libKrevlin.so.1 demodulates raw 16-bit RF samples into I/Q, amplitude and
phase, averages them over time windows, calibrates IQ modulators by least
squares and fits cosines, circles and polynomials, for the RF stations of a
particle accelerator.

This package holds the C headers, the CMake package (find_package(Krevlin)),
the pkg-config file and the HTML API reference.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME krevlin-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libkrevlin1 (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "offline runs of the Krevlin library on captured RF data
The krevlin program runs libKrevlin.so.1 on files captured from a running
LLRF station: demodulation of raw RF samples with window averages, IQ
modulator calibration, circle and cosine fits, printing exactly the numbers
an IOC computes.")

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Debian packages: configure with -DCMAKE_INSTALL_PREFIX=/usr for the "
                 "multiarch library directory (now ${CMAKE_INSTALL_LIBDIR})")
endif()
# (Each description: the synopsis, then the extended description; CPack
# indents it as a control file wants.)
include(CPack)
