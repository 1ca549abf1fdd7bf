# What `cmake --install` puts in place, and the Debian package CPack builds from it.
include(GNUInstallDirs)

foreach(program pelmora pelmora-cli pelmora-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelmora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The window's own icon; the package check insists on it.
install(FILES ${PROJECT_SOURCE_DIR}/ui/resources/icon.svg OPTIONAL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME pelmora.svg)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelmora-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "Pelmora")
set(CPACK_PACKAGE_CONTACT "Pelmora developers <pelmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for an alarm annunciator")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads, edits and writes the settings of an alarm annunciator on a Modbus RTU serial line,\n\
and keeps them in .dat settings files. Contains the window (pelmora), a command-line tool for\n\
scripts and records (pelmora-cli) and a simulated annunciator for tests (pelmora-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt runtime by name (the platform plugins and the SVG module are loaded at run time, so
# the library scan below cannot find them), the rest from the programs' own libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), \
libqt6serialport6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
