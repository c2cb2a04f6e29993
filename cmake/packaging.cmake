# The manual page, the README, and the packages: a .deb for Debian and
# Ubuntu, a .zip of the Windows build.
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release
#   cd build/release && cpack            # culldirs_1.02_<arch>.deb or culldirs-1.02-win64.zip

include(GNUInstallDirs)

set(CULLDIRS_MANUAL_PAGE ${PROJECT_SOURCE_DIR}/doc/culldirs.1)

# Debian ships manual pages compressed with gzip -9n (no name, no time stamp,
# so the package is the same from one build to the next).  The Windows zip
# and hosts without gzip get the page as it is.
find_program(CULLDIRS_GZIP gzip)
if(NOT WIN32 AND CULLDIRS_GZIP)
  set(CULLDIRS_MANUAL_PAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/man/culldirs.1.gz)
  add_custom_command(
    OUTPUT ${CULLDIRS_MANUAL_PAGE_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${CULLDIRS_MANUAL_PAGE} ${CMAKE_CURRENT_BINARY_DIR}/man/culldirs.1
    COMMAND ${CULLDIRS_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/culldirs.1
    DEPENDS ${CULLDIRS_MANUAL_PAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(culldirs_manual_page ALL DEPENDS ${CULLDIRS_MANUAL_PAGE_GZ})
  install(FILES ${CULLDIRS_MANUAL_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${CULLDIRS_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# On Windows the README stands beside bin\ at the top of the zip.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Packages are made only for culldirs itself, not when another project
# pulls it in.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CULLDIRS_PACKAGE_MAINTAINER
    "Seed 1930248c maintainers <maintainers@users.noreply.c-seed-1930248c.example>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME culldirs)
set(CPACK_PACKAGE_VENDOR "culldirs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CULLDIRS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete old files, in one directory or a whole tree")
set(CPACK_PACKAGE_DESCRIPTION
    "culldirs deletes the files that match one file specification (a directory and a
DOS wildcard name) and were last written before a cutoff, a number of days ago
or a date. It can do the same in every directory below, deepest first, and
remove the directories that it has emptied. A dry run (-T) shows what would
go. It never follows symbolic links, never leaves the directory it was given
and does not enter other mounted file systems. A rebuild of the OS/2 and DOS
utility CULLDIRS 1.02, with the same command line and messages.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "culldirs-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # culldirs_<version>_<arch>.deb
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CULLDIRS_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps works out the exact libc and libstdc++ versions that the
  # binary needs; without it (a host that is not Debian), a fixed list.
  find_program(CULLDIRS_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(CULLDIRS_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1 (>= 3.0)")
  endif()
  set(CPACK_SOURCE_GENERATOR TGZ)
  set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/" "/\\\\.cache/")
endif()

include(CPack)
