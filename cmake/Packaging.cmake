# The Debian package (CPack's DEB generator):
#   cmake --build <build> && cpack --config <build>/CPackConfig.cmake -B <build>/package
# gives <build>/package/tavrin_<version>_<arch>.deb with the layout of the
# install rules under /usr (data/CMakeLists.txt).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavrin developers")
set(CPACK_PACKAGE_CONTACT "The Tavrin developers <tavrin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file splitter and joiner with a Japanese user interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavrin_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tavrin/tavrin")
# The package's long description; CPack puts the summary line above it.
set(CPACK_PACKAGE_DESCRIPTION
  "Tavrin cuts one file into numbered pieces of a fixed size (floppy presets
or a size of your own), shows the names of the pieces before it writes
them, asks for another disk when a removable drive fills up, offers a batch
file that joins the pieces again with copy /b, and joins an ordered list of
files into one. Its user interface is in Japanese.")
# The shared libraries (Qt and the C++ runtime) come from dpkg-shlibdeps;
# the fonts and Qt's own Japanese texts (はい / いいえ) are read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")

include(CPack)
