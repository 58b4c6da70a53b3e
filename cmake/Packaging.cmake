# Install layout and the Debian package (./scripts/package). The programs install their own targets
# in their folders; data/ installs the shipped files and the desktop integration.
include(GNUInstallDirs)
add_subdirectory(data)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvena)
set(CPACK_PACKAGE_VENDOR "Sorvena maintainers")
set(CPACK_PACKAGE_CONTACT "Sorvena maintainers <maintainers@sorvena.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://sorvena.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stock book of a wine cellar")
# Lines kept under 80 characters, as Debian's tools want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Sorvena keeps one card per wine, records every load and unload of bottles\n"
  "in a journal, prints lists, the journal and the wine list through reports\n"
  "the user can redesign, and keeps notes per producer and supplier. Italian,\n"
  "English, German and French are delivered.\n"
  "The package also holds the importer of version-3 cellars and the\n"
  "command-line companion sorvena-tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads these plugins at run time, where dpkg-shlibdeps cannot see them: the SQLite driver of the
# cellar database and the platform plugins that put windows on the screen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins")
# Opens the manual, the web site and the documents with the desktop's programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
