# JUCE's juce_gui_basics, mended by our own patch (cmake/patches/juce-7.0.5-idle-window.patch): an idle window's
# timers rest, and a window paints at once what a closed window uncovered.
#
# At configure time the module is copied whole into the build folder and patched there; the installed JUCE is never
# changed. The module's one source file includes the rest of the module by relative paths, and nothing it reaches
# includes <juce_gui_basics/...>, so pointing the module's source entry at the copy is all it takes: the shared
# library, the only target that compiles JUCE, compiles the mended module, and no include path changes. The patch
# changes only source files, never a header, so every other translation unit, which reads the installed headers,
# sees the same classes.
# If the patch does not apply (another JUCE), configuring stops and names the file (cmake/JucePatches.cmake).

include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")

function(velmo_mend_juce_gui_basics)
  set(patch_file "${PROJECT_SOURCE_DIR}/cmake/patches/juce-7.0.5-idle-window.patch")
  set(mended_root "${CMAKE_BINARY_DIR}/juce-mended-gui")
  get_target_property(modules_root juce_gui_basics INTERFACE_JUCE_MODULE_PATH)

  file(STRINGS "${patch_file}" patched_files REGEX "^\\+\\+\\+ b/")
  list(FILTER patched_files EXCLUDE REGEX "^\\+\\+\\+ b/juce_gui_basics/[^\t\r]*\\.cpp([\t\r].*)?$")
  if(patched_files)
    message(FATAL_ERROR "${patch_file} may change only source files of juce_gui_basics, not: ${patched_files}")
  endif()

  velmo_copy_patched_juce(PATCH "${patch_file}" DESTINATION "${mended_root}" WHOLE_MODULES juce_gui_basics)

  get_target_property(module_sources juce_gui_basics INTERFACE_SOURCES)
  set(installed_source "${modules_root}/juce_gui_basics/juce_gui_basics.cpp")
  list(FIND module_sources "${installed_source}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "Cannot mend juce_gui_basics: its target does not list ${installed_source}.")
  endif()
  list(REMOVE_AT module_sources ${index})
  list(INSERT module_sources ${index} "${mended_root}/juce_gui_basics/juce_gui_basics.cpp")
  set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${module_sources})
endfunction()
