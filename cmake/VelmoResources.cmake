# Embedded resources: the notation fonts, the icons, the licence notices and the manual are
# compiled into the program as binary data (namespace VelmoBinaryData), linked into
# the shared code. To embed another file, put it under src/resources/ and list it
# below; the program finds it by its file name (resources/EmbeddedResources.h).

set(VELMO_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/src/resources")

file(GLOB VELMO_EMBEDDED_ICONS CONFIGURE_DEPENDS "${VELMO_RESOURCE_DIR}/icons/*.png")

set(VELMO_EMBEDDED_RESOURCES
  "${VELMO_RESOURCE_DIR}/fonts/Bravura.otf"
  "${VELMO_RESOURCE_DIR}/fonts/BravuraText.otf"
  "${VELMO_RESOURCE_DIR}/licences/NOTICES"
  "${VELMO_RESOURCE_DIR}/manual.txt"
  ${VELMO_EMBEDDED_ICONS})

juce_add_binary_data(VelmoBinaryData
  HEADER_NAME VelmoBinaryData.h
  NAMESPACE VelmoBinaryData
  SOURCES ${VELMO_EMBEDDED_RESOURCES})

# The generator reruns only when the list of files changes: make an edited file
# count too.
add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VelmoBinaryData/JuceLibraryCode/BinaryData1.cpp"
  APPEND DEPENDS ${VELMO_EMBEDDED_RESOURCES})

target_link_libraries(Velmo PUBLIC VelmoBinaryData)

# The licence texts travel with every built program: inside the VST3 bundle's
# Contents/Resources and beside the standalone binary.
add_custom_command(TARGET Velmo_VST3 POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${VELMO_RESOURCE_DIR}/licences"
          "$<TARGET_FILE_DIR:Velmo_VST3>/../Resources/licences"
  VERBATIM)
add_custom_command(TARGET Velmo_Standalone POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_directory "${VELMO_RESOURCE_DIR}/licences"
          "$<TARGET_FILE_DIR:Velmo_Standalone>/licences"
  VERBATIM)

# The program that draws the icons and the header artwork into src/resources/icons.
# It is built with everything so it keeps compiling; run it by hand after changing
# a drawing: `cmake --build <build> --target velmo_paint_icons`.
add_executable(VelmoIconPainter "${PROJECT_SOURCE_DIR}/tools/icon-painter/IconPainter.cpp")
target_link_libraries(VelmoIconPainter PRIVATE Velmo velmo_juce_headers)
add_custom_target(velmo_paint_icons
  COMMAND VelmoIconPainter "${VELMO_RESOURCE_DIR}/icons"
  VERBATIM)
