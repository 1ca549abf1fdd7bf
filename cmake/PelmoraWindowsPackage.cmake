# Windows builds: `cmake --build DIR --target windows-package` makes the installer (NSIS,
# Debian package nsis) and a zip of the two programs in PELMORA_PACKAGE_DIR.
set(PELMORA_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package CACHE PATH "Where the installer and zip go")
find_program(MAKENSIS makensis)
set(_stem pelmora-${PROJECT_VERSION}-win64)
set(_stage ${PROJECT_BINARY_DIR}/stage)
if(MAKENSIS)
  add_custom_target(
    windows-package
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}/${_stem} ${PELMORA_PACKAGE_DIR}
    COMMAND ${CMAKE_STRIP} -o ${_stage}/${_stem}/pelmora.exe $<TARGET_FILE:pelmora>
    COMMAND ${CMAKE_STRIP} -o ${_stage}/${_stem}/pelmora-cli.exe $<TARGET_FILE:pelmora-cli>
    COMMAND
      ${CMAKE_COMMAND} -DSTAGE=${_stage}/${_stem} -DVERSION=${PROJECT_VERSION}
      -DICON=${PELMORA_ICO} -DNSI=${PROJECT_SOURCE_DIR}/packaging/windows/pelmora.nsi
      -DMAKENSIS=${MAKENSIS} -DOUTFILE=${PELMORA_PACKAGE_DIR}/${_stem}-setup.exe
      -P ${PROJECT_SOURCE_DIR}/cmake/PelmoraNsis.cmake
    COMMAND ${CMAKE_COMMAND} -E chdir ${_stage} ${CMAKE_COMMAND} -E tar cf
            ${PELMORA_PACKAGE_DIR}/${_stem}.zip --format=zip ${_stem}
    COMMENT "Installer and zip in ${PELMORA_PACKAGE_DIR}"
    VERBATIM)
  add_dependencies(windows-package pelmora pelmora-cli)
endif()
