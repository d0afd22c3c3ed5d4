# The Debian package (CPack's DEB generator):
#   cmake --build <build> && cpack --config <build>/CPackConfig.cmake -B <build>/package
# gives <build>/package/tavrin_<version>_<arch>.deb with the layout of the
# install rules under /usr (data/CMakeLists.txt), lintian-clean (.ci/run runs
# lintian on it). The program in it is built with the hardening flags of
# dpkg-buildflags (cmake/BuildFlags.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
# The version has no Debian revision: a native package, whose changelog is
# /usr/share/doc/tavrin/changelog.gz (data/changelog). Its newest entry must
# name this version (tests/install/check_docs.sh, and .ci/run on the .deb).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavrin developers")
set(CPACK_PACKAGE_CONTACT "The Tavrin developers <tavrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file splitter and joiner with a Japanese user interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack strips the program of its symbols and debugging information, gives
# every file root:root and writes the md5sums. The script below then works on
# CPack's staging folder before it is packed:
#   - it removes what a plain strip keeps and Debian does not ship (the
#     compilers' .comment and the .note section), as dh_strip does;
#   - it makes every folder rwxr-xr-x: CPack and the install rules create
#     them through the umask of whoever packs (a umask of 077 would give
#     folders that only root can enter).
set(CPACK_STRIP_FILES ON)
set(TAVRIN_STAGING_SCRIPT ${CMAKE_BINARY_DIR}/cpack-staging.cmake)
file(CONFIGURE OUTPUT ${TAVRIN_STAGING_SCRIPT} @ONLY CONTENT [[
# Run by CPack on its staging folder before it packs it (written by
# cmake/Packaging.cmake).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_SYMLINK "${path}")
    continue()
  elseif(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    continue()
  endif()
  file(READ "${path}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note "${path}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "strip of ${path} failed (${result})")
    endif()
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${TAVRIN_STAGING_SCRIPT})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavrin_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tavrin/tavrin")
# The package's long description; CPack puts the summary line above it.
set(CPACK_PACKAGE_DESCRIPTION
  "Tavrin cuts one file into numbered pieces of a fixed size (floppy, CD-R,
DVD and FAT32 presets or a size of your own), shows the names of the pieces
before it writes them, asks for another disk when a removable drive fills
up, offers a batch file that joins the pieces again with copy /b, and joins
an ordered list of files into one. Its user interface is in Japanese.")
# The shared libraries (Qt and the C++ runtime) come from dpkg-shlibdeps;
# the fonts and Qt's own Japanese texts (はい / いいえ) are read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")

include(CPack)
