# GoogleTest and GoogleMock built from the sources Debian ships
# (/usr/src/googletest, package googletest) with this build's compiler: a
# cross build has no GoogleTest libraries for its target. Included before the
# project's warning options, which are for our code, not theirs. Gives the
# same targets as find_package(GTest): GTest::gtest_main, GTest::gmock, ...
set(TAVRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for builds that compile their own")
if(NOT EXISTS ${TAVRIN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TAVRIN_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TAVRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
