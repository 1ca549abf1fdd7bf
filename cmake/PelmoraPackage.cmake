# What `cmake --install` puts in place, and the Debian package CPack builds from it.
include(GNUInstallDirs)

foreach(program pelmora pelmora-cli pelmora-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/pelmora)
install(FILES ${PACKAGING}/pelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The window's own icon; the package check insists on it.
install(FILES ${PROJECT_SOURCE_DIR}/ui/resources/icon.svg OPTIONAL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME pelmora.svg)
install(FILES ${PACKAGING}/pelmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.c_seed_d09d3dca.Pelmora.metainfo.xml)
install(FILES ${PACKAGING}/pelmora-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pelmora-cli)
install(FILES ${PACKAGING}/copyright DESTINATION ${DOCDIR})
install(FILES ${PACKAGING}/60-pelmora-ftdi-latency.rules DESTINATION lib/udev/rules.d)

# Manual pages and the changelog go in compressed, without a time stamp in the gzip header, so
# that the same sources make the same package.
set(gzipped)
foreach(source pelmora.1 pelmora-cli.1 pelmora-sim.1 changelog)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/${source}.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
                     COMMAND gzip -9nc ${PACKAGING}/${source} > ${gz}
                     DEPENDS ${PACKAGING}/${source} VERBATIM)
  list(APPEND gzipped ${gz})
endforeach()
add_custom_target(pelmora_packaging_files ALL DEPENDS ${gzipped})
list(FILTER gzipped INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VENDOR "Pelmora")
set(CPACK_PACKAGE_CONTACT
    "Pelmora maintainers <maintainers@users.noreply.c-seed-d09d3dca.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for an alarm annunciator")
# Lines of the long description stay within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Reads, edits and writes the settings of an alarm annunciator on a Modbus RTU\n\
serial line, and keeps them in .dat settings files. Contains the window\n\
(pelmora), a command-line tool for scripts and records (pelmora-cli) and a\n\
simulated annunciator for tests (pelmora-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Debug symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what the programs load at run time, which the library scan cannot see: the platform
# plugins. The linked libraries, Qt SVG with its image plugins among them, come from the scan,
# so that no package is named twice.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
