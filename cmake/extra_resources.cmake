# The program icon, the title picture and the eight help texts, made or copied
# into the bundle's resources folder.

add_executable(make_icon tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE Qt6::Gui)
set(VELK_PICTURE_FILES "${VELK_RESOURCES_DIR}/dd-icon.bmp" "${VELK_RESOURCES_DIR}/TarrowbyTitle.pict")
set(VELK_DESKTOP_ICON "${CMAKE_BINARY_DIR}/velk-dottaroo.png")
add_custom_command(
  OUTPUT ${VELK_PICTURE_FILES} "${VELK_DESKTOP_ICON}"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:make_icon> "${VELK_RESOURCES_DIR}"
          "${VELK_DESKTOP_ICON}"
  DEPENDS make_icon
  COMMENT "Drawing the program icon and the title picture")

set(VELK_HELP_NAMES
  ReadMeFirst0.txt ReadMeFirstMac1.txt ReadMeFirstMac2.txt ReadMeFirstMac3.txt
  ReadMeFirstMac4.txt ReadMeFirstMac6.txt ReadMeFirst7.txt ReadMeFirstMac8.txt)
set(VELK_HELP_FILES "")
foreach(name ${VELK_HELP_NAMES})
  add_custom_command(
    OUTPUT "${VELK_RESOURCES_DIR}/${name}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/help/${name}" "${VELK_RESOURCES_DIR}/${name}"
    DEPENDS "${CMAKE_SOURCE_DIR}/help/${name}"
    COMMENT "Copying help text ${name}")
  list(APPEND VELK_HELP_FILES "${VELK_RESOURCES_DIR}/${name}")
endforeach()

list(APPEND VELK_RESOURCE_OUTPUTS ${VELK_PICTURE_FILES} "${VELK_DESKTOP_ICON}" ${VELK_HELP_FILES})
