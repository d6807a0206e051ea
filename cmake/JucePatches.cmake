# JUCE mended by the project's own patches (cmake/patches/*.patch), applied at configure time to copies in the build
# folder; the installed JUCE is never changed.
#
# velmo_copy_patched_juce(PATCH <file> DESTINATION <folder> [WHOLE_MODULES <module>...])
#   Copies every file the patch touches, and each module named whole (its files include each other by relative
#   paths), from the installed modules into DESTINATION, laid out as the modules folder is, and applies the patch
#   there. If a patched file is missing or the patch does not apply (another JUCE), configuring stops and names the
#   file. Configuring again copies nothing while the patch, the JUCE found and the copies asked for stay the same,
#   and otherwise replaces only the files whose contents changed: nothing is rebuilt for nothing. The copies live in
#   the build folder, so their paths are relative to the source root as the compiler cache sees them, and a clone
#   elsewhere reuses its objects.

find_program(VELMO_PATCH_PROGRAM patch REQUIRED)

function(velmo_copy_patched_juce)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PATCH;DESTINATION" "WHOLE_MODULES")
  get_target_property(modules_root juce_core INTERFACE_JUCE_MODULE_PATH)
  get_filename_component(patch_name "${arg_PATCH}" NAME_WLE)
  set(work_root "${arg_DESTINATION}-work")
  set(stamp_file "${arg_DESTINATION}/.${patch_name}.stamp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_PATCH}")

  file(STRINGS "${arg_PATCH}" patched_files REGEX "^\\+\\+\\+ b/")
  list(TRANSFORM patched_files REPLACE "^\\+\\+\\+ b/([^\t\r]*).*$" "\\1")
  foreach(file IN LISTS patched_files)
    if(NOT EXISTS "${modules_root}/${file}")
      message(FATAL_ERROR "Cannot apply ${arg_PATCH}: ${modules_root}/${file} does not exist "
                          "(found JUCE ${JUCE_VERSION}; the patch is made for JUCE 7.0.5).")
    endif()
  endforeach()

  file(SHA256 "${arg_PATCH}" patch_hash)
  set(stamp "${modules_root};${JUCE_VERSION};${patch_hash};${arg_WHOLE_MODULES}")
  if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" previous_stamp)
    set(all_there TRUE)
    foreach(file IN LISTS patched_files)
      if(NOT EXISTS "${arg_DESTINATION}/${file}")
        set(all_there FALSE)
      endif()
    endforeach()
    if(all_there AND previous_stamp STREQUAL stamp)
      return()
    endif()
  endif()

  set(copied ${arg_WHOLE_MODULES} ${patched_files})
  foreach(module IN LISTS arg_WHOLE_MODULES)
    list(FILTER copied EXCLUDE REGEX "^${module}/")
  endforeach()

  file(REMOVE_RECURSE "${work_root}")
  foreach(item IN LISTS copied)
    get_filename_component(destination "${work_root}/${item}" DIRECTORY)
    file(COPY "${modules_root}/${item}" DESTINATION "${destination}")
  endforeach()

  execute_process(
    COMMAND "${VELMO_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch --reject-file=- -i "${arg_PATCH}"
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
    file(REMOVE_RECURSE "${work_root}")
    message(FATAL_ERROR "Cannot apply ${arg_PATCH}: it does not apply to ${failed} "
                        "(found JUCE ${JUCE_VERSION}; the patch is made for JUCE 7.0.5).\n${output}")
  endif()

  # Only files whose contents changed are replaced, so configuring again rebuilds nothing.
  file(GLOB_RECURSE copied_files RELATIVE "${work_root}" "${work_root}/*")
  foreach(file IN LISTS copied_files)
    get_filename_component(directory "${arg_DESTINATION}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    file(COPY_FILE "${work_root}/${file}" "${arg_DESTINATION}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${work_root}")
  file(WRITE "${stamp_file}" "${stamp}")
endfunction()

# velmo_compile_plugin_client_from_copy(FORMAT <VST3|Standalone> COPY <folder> TARGET <target>)
#   Compiles a format's wrapper from a patched copy of juce_audio_plugin_client (made whole by
#   velmo_copy_patched_juce): the format's interface library, which only that format's target links, has its source
#   entry pointed at the copy, and the copy goes first on the target's include path, so that every header of the
#   module (the wrapper also includes them as <juce_audio_plugin_client/...>) is found there once.
function(velmo_compile_plugin_client_from_copy)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "FORMAT;COPY;TARGET" "")
  set(client juce_audio_plugin_client_${arg_FORMAT})
  get_target_property(modules_root juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
  get_target_property(sources ${client} INTERFACE_SOURCES)
  set(installed "${modules_root}/juce_audio_plugin_client/${client}.cpp")
  list(FIND sources "${installed}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "Cannot compile JUCE's ${arg_FORMAT} wrapper from ${arg_COPY}: ${client} does not list "
                        "${installed}.")
  endif()
  list(REMOVE_AT sources ${index})
  list(INSERT sources ${index} "${arg_COPY}/juce_audio_plugin_client/${client}.cpp")
  set_property(TARGET ${client} PROPERTY INTERFACE_SOURCES ${sources})
  target_include_directories(${arg_TARGET} BEFORE PRIVATE "${arg_COPY}")
endfunction()
