# Windows builds: the icon and the logo as PNG files made from the SVG files at build time
# (rsvg-convert, Debian package librsvg2-bin), the Windows icon file made of the icon's sizes
# (icotool, Debian package icoutils), and the resource list naming the PNG files.
# Sets PELMORA_PICTURES_QRC and PELMORA_ICO.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(_pictures ${PROJECT_BINARY_DIR}/pictures)
set(_svg ${PROJECT_SOURCE_DIR}/ui/resources)
file(MAKE_DIRECTORY ${_pictures})

set(_icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  add_custom_command(
    OUTPUT ${_pictures}/icon-${size}.png
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${_svg}/icon.svg -o ${_pictures}/icon-${size}.png
    DEPENDS ${_svg}/icon.svg VERBATIM)
  list(APPEND _icon_pngs ${_pictures}/icon-${size}.png)
endforeach()
# The logo at four times the size it has on a 96 dpi screen: sharp when scaled down.
add_custom_command(
  OUTPUT ${_pictures}/logo.png
  COMMAND ${RSVG_CONVERT} -w 1056 -h 492 ${_svg}/logo.svg -o ${_pictures}/logo.png
  DEPENDS ${_svg}/logo.svg VERBATIM)
add_custom_command(
  OUTPUT ${_pictures}/pelmora.ico
  COMMAND ${ICOTOOL} -c -o ${_pictures}/pelmora.ico ${_pictures}/icon-16.png
          ${_pictures}/icon-24.png ${_pictures}/icon-32.png ${_pictures}/icon-48.png
          ${_pictures}/icon-64.png ${_pictures}/icon-128.png ${_pictures}/icon-256.png
  DEPENDS ${_icon_pngs} VERBATIM)
add_custom_target(pelmora_pictures DEPENDS ${_icon_pngs} ${_pictures}/logo.png
                                           ${_pictures}/pelmora.ico)

# The same resource name as the SVG list (resources.qrc), so the same code registers it.
file(WRITE ${_pictures}/resources.qrc [=[<!DOCTYPE RCC>
<RCC version="1.0">
  <qresource prefix="/pelmora">
    <file alias="icon.png">icon-256.png</file>
    <file alias="logo.png">logo.png</file>
  </qresource>
</RCC>
]=])
set_source_files_properties(${_pictures}/resources.qrc PROPERTIES OBJECT_DEPENDS
                            "${_pictures}/icon-256.png;${_pictures}/logo.png")
set(PELMORA_PICTURES_QRC ${_pictures}/resources.qrc)
set(PELMORA_ICO ${_pictures}/pelmora.ico CACHE INTERNAL "")

# pelmora_version_resource(target DESCRIPTION text): the icon and the version information
# (product, version, description, file name) Windows shows in the file's properties.
function(pelmora_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  set(PELMORA_RC_DESCRIPTION ${ARG_DESCRIPTION})
  set(PELMORA_RC_FILENAME ${target}.exe)
  set(PELMORA_RC_ICON ${PELMORA_ICO})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc PROPERTIES
                              OBJECT_DEPENDS ${PELMORA_ICO})
  add_dependencies(${target} pelmora_pictures)
endfunction()
