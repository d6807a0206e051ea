# Modules of JUCE that the shared library compiles, mended by our own patches (cmake/patches/*.patch):
#  - juce_gui_basics (juce-7.0.5-idle-window.patch): an idle window's timers rest, and a window paints at once what
#    a closed window uncovered;
#  - juce_events (juce-7.0.5-message-dispatch.patch): the program sees where each of its message thread's messages
#    starts and ends;
#  - juce_graphics (juce-7.0.5-edge-table.patch): clipping a path copies an edge table's line into its spare space
#    safely when the two overlap.
#
# At configure time a module is copied whole into the build folder and patched there; the installed JUCE is never
# changed. The module's one source file includes the rest of the module by relative paths, and nothing it reaches
# includes <module/...>, so pointing the module's source entry at the copy is all it takes: the shared library, the
# only target that compiles JUCE, compiles the mended module, and no include path changes. A patch may change only
# source files, never a header, so every other translation unit, which reads the installed headers, sees the same
# classes.
# If a patch does not apply (another JUCE), configuring stops and names the file (cmake/JucePatches.cmake).

include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")

function(velmo_mend_juce_module module patch_name)
  set(patch_file "${PROJECT_SOURCE_DIR}/cmake/patches/${patch_name}")
  set(mended_root "${CMAKE_BINARY_DIR}/juce-mended-${module}")
  get_target_property(modules_root ${module} INTERFACE_JUCE_MODULE_PATH)

  file(STRINGS "${patch_file}" patched_files REGEX "^\\+\\+\\+ b/")
  list(FILTER patched_files EXCLUDE REGEX "^\\+\\+\\+ b/${module}/[^\t\r]*\\.cpp([\t\r].*)?$")
  if(patched_files)
    message(FATAL_ERROR "${patch_file} may change only source files of ${module}, not: ${patched_files}")
  endif()

  velmo_copy_patched_juce(PATCH "${patch_file}" DESTINATION "${mended_root}" WHOLE_MODULES ${module})

  get_target_property(module_sources ${module} INTERFACE_SOURCES)
  set(installed_source "${modules_root}/${module}/${module}.cpp")
  list(FIND module_sources "${installed_source}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "Cannot mend ${module}: its target does not list ${installed_source}.")
  endif()
  list(REMOVE_AT module_sources ${index})
  list(INSERT module_sources ${index} "${mended_root}/${module}/${module}.cpp")
  set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${module_sources})
endfunction()
