# GoogleTest for a Windows build that finds none for its target (the
# mingw-w64 cross build): built here from GoogleTest's sources, as Debian's
# googletest package ships them in /usr/src/googletest.  The targets
# GTest::gtest and GTest::gtest_main are then the ones find_package(GTest)
# hands on.  A build that has a GoogleTest of its own (MSVC with vcpkg, for
# instance) keeps it.
if(NOT CULLDIRS_GOOGLETEST_FROM_SOURCES)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    return()
  endif()
endif()

set(CULLDIRS_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built when no GoogleTest is found")
if(NOT EXISTS ${CULLDIRS_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest for this target, and no GoogleTest sources in ${CULLDIRS_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest package or set CULLDIRS_GOOGLETEST_SOURCE")
endif()
set(CULLDIRS_GOOGLETEST_FROM_SOURCES ON CACHE INTERNAL "GoogleTest is built from its sources")

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${CULLDIRS_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Let find_package(GTest) take the targets just made instead of searching.
set(GTEST_INCLUDE_DIR ${CULLDIRS_GOOGLETEST_SOURCE}/googletest/include CACHE PATH "" FORCE)
set(GTEST_LIBRARY gtest CACHE STRING "" FORCE)
set(GTEST_MAIN_LIBRARY gtest_main CACHE STRING "" FORCE)
