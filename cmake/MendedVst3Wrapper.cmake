# JUCE's VST3 wrapper, mended by our own patch (cmake/patches/juce-7.0.5-vst3-wrapper.patch).
#
# At configure time the wrapper's module (whole) and the other patched files are copied from the installed JUCE
# into the build folder and patched there; the installed JUCE is never changed. Only the VST3 target compiles them:
#  - the wrapper source reaches the target through JUCE's juce_audio_plugin_client_VST3 interface library, which
#    nothing else links, so its source entry is pointed at the mended copy;
#  - the target's include path puts the copy's root first, so that <juce_audio_plugin_client/...> and the mended
#    <juce_audio_processors/format_types/juce_VST3Common.h> are found there and everything else where it is
#    installed. The wrapper is the only code on the plug-in side that includes that header (the shared library is
#    built without VST3 hosting); the tests' VST3 host includes the installed one next to its own source, and uses
#    none of the mended code.
# The shared library keeps JUCE compiled once, unchanged, for the VST3, the standalone and the tests alike.
# If the patch does not apply (another JUCE), configuring stops and names the file.

find_program(VELMO_PATCH_PROGRAM patch REQUIRED)

function(velmo_mend_vst3_wrapper vst3_target)
  set(patch_file "${PROJECT_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-wrapper.patch")
  set(mended_root "${CMAKE_BINARY_DIR}/juce-mended")
  set(work_root "${CMAKE_BINARY_DIR}/juce-mended-work")
  get_target_property(modules_root juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")

  file(STRINGS "${patch_file}" patched_files REGEX "^\\+\\+\\+ b/")
  list(TRANSFORM patched_files REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1")
  foreach(file IN LISTS patched_files)
    if(NOT EXISTS "${modules_root}/${file}")
      message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: ${modules_root}/${file} does not exist "
                          "(found JUCE ${JUCE_VERSION}; the patch is made for JUCE 7.0.5).")
    endif()
  endforeach()

  # The wrapper's module is copied whole: its files include each other by relative paths, and each of its headers
  # must be found once, in the copy. Of the other modules only the patched files are copied.
  set(copied juce_audio_plugin_client ${patched_files})
  list(FILTER copied EXCLUDE REGEX "^juce_audio_plugin_client/")

  file(REMOVE_RECURSE "${work_root}")
  foreach(item IN LISTS copied)
    get_filename_component(destination "${work_root}/${item}" DIRECTORY)
    file(COPY "${modules_root}/${item}" DESTINATION "${destination}")
  endforeach()

  execute_process(
    COMMAND "${VELMO_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch --reject-file=- -i "${patch_file}"
    WORKING_DIRECTORY "${work_root}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE "\n" ";" lines "${output}")
    set(failed)
    foreach(line IN LISTS lines)
      if(line MATCHES "^patching file (.*)$")
        set(current "${CMAKE_MATCH_1}")
      elseif(line MATCHES "FAILED|ignored")
        list(APPEND failed "${modules_root}/${current}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES failed)
    message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: ${patch_file} does not apply to ${failed} "
                        "(found JUCE ${JUCE_VERSION}; the patch is made for JUCE 7.0.5).\n${output}")
  endif()

  # Only files whose contents changed are replaced, so configuring again rebuilds nothing.
  file(GLOB_RECURSE mended_files RELATIVE "${work_root}" "${work_root}/*")
  foreach(file IN LISTS mended_files)
    get_filename_component(directory "${mended_root}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    file(COPY_FILE "${work_root}/${file}" "${mended_root}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${work_root}")

  get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
  set(installed_wrapper "${modules_root}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
  list(FIND wrapper_sources "${installed_wrapper}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "Cannot mend JUCE's VST3 wrapper: juce_audio_plugin_client_VST3 does not list "
                        "${installed_wrapper}.")
  endif()
  list(REMOVE_AT wrapper_sources ${index})
  list(INSERT wrapper_sources ${index} "${mended_root}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
  set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${wrapper_sources})

  target_include_directories(${vst3_target} BEFORE PRIVATE "${mended_root}")
endfunction()
