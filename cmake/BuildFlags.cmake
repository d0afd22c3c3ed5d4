# Debian's hardening flags (dpkg-buildflags: CPPFLAGS, CXXFLAGS, LDFLAGS with
# every hardening feature: fortified functions, stack protector, format
# checks, read-only relocations bound at start), for the optimised builds that
# a package is made from. Left out:
#   - sanitizer builds (TAVRIN_SANITIZE), whose own instrumentation is what
#     they test;
#   - builds without optimisation (Debug or no build type), where
#     _FORTIFY_SOURCE does nothing and glibc warns about it (an error with
#     TAVRIN_WERROR);
#   - machines without dpkg-buildflags (package dpkg-dev);
#   - cross builds (Windows), whose linker knows none of these flags.
# The build type keeps its own optimisation and debug-information flags: the
# -O and -g of dpkg-buildflags are dropped. The variables that dpkg-buildflags
# reads (DEB_BUILD_MAINT_OPTIONS, DEB_CXXFLAGS_APPEND, ...) still apply.
option(TAVRIN_DPKG_BUILDFLAGS "Build optimised builds with the flags of dpkg-buildflags" ON)

set(TAVRIN_HARDENED OFF)
find_program(TAVRIN_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _tavrin_build_type)
if(TAVRIN_DPKG_BUILDFLAGS AND TAVRIN_DPKG_BUILDFLAGS_PROGRAM AND NOT TAVRIN_SANITIZE AND NOT CMAKE_CROSSCOMPILING
   AND _tavrin_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(_tavrin_maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(_tavrin_maint_options "hardening=+all")
  endif()
  set(_tavrin_dpkg_flags "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source folder: -ffile-prefix-map then maps it to ".", so
    # the build folder's place leaves no trace in the program.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${_tavrin_maint_options}
        ${TAVRIN_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _tavrin_flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _tavrin_result)
    if(NOT _tavrin_result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${_tavrin_result}); configure with -DTAVRIN_DPKG_BUILDFLAGS=OFF to build without its flags")
    endif()
    separate_arguments(_tavrin_list UNIX_COMMAND "${_tavrin_flags}")
    list(FILTER _tavrin_list EXCLUDE REGEX "^-(O.*|g)$")
    list(JOIN _tavrin_list " " _tavrin_flags)
    set(_tavrin_dpkg_${kind} "${_tavrin_flags}")
  endforeach()
  # In this directory's scope, before any target's folder is added, so every
  # target (program, tests, benchmarks) is built the way the package is.
  string(APPEND CMAKE_CXX_FLAGS " ${_tavrin_dpkg_CPPFLAGS} ${_tavrin_dpkg_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_tavrin_dpkg_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_tavrin_dpkg_LDFLAGS}")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${_tavrin_dpkg_LDFLAGS}")
  set(TAVRIN_HARDENED ON)
  message(STATUS "dpkg-buildflags (${_tavrin_maint_options}): ${_tavrin_dpkg_CPPFLAGS} ${_tavrin_dpkg_CXXFLAGS} | ${_tavrin_dpkg_LDFLAGS}")
else()
  message(STATUS "dpkg-buildflags: not used (no optimised build, a sanitizer build, TAVRIN_DPKG_BUILDFLAGS off, or no dpkg-buildflags)")
endif()
