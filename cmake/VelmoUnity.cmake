# Compiling the sources of one folder together, a few files per translation unit.
#
# Most of a translation unit's compile time here is spent reading JUCE's headers, not compiling our code: in batches,
# the headers are read once for several files. The batch files live in the build folder and include their sources by
# paths relative to a folder on the include path, so a clone in another folder compiles the same text and reuses the
# compiler cache.
#
# Sources of one folder share a batch: their file-local names (anonymous namespaces, statics) must differ within the
# folder. A source whose own properties change how it compiles is given in EXCLUDE and compiled alone; so is every
# source listed in cmake/unity-alone.txt, whose file-local names repeat another's in its folder.

set(VELMO_UNITY_DEFAULT OFF)
if(VELMO_SANITIZE OR VELMO_TSAN)
  set(VELMO_UNITY_DEFAULT ON)
endif()
option(VELMO_UNITY "Compile the sources of a folder in batches (the test builds do)" ${VELMO_UNITY_DEFAULT})
set(VELMO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch")

set(VELMO_UNITY_ALONE_LIST "${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VELMO_UNITY_ALONE_LIST}")
file(STRINGS "${VELMO_UNITY_ALONE_LIST}" VELMO_UNITY_ALONE REGEX "^[^#]")
list(TRANSFORM VELMO_UNITY_ALONE PREPEND "${PROJECT_SOURCE_DIR}/")

# velmo_target_sources_in_batches(<target> ROOT <folder on the include path> SOURCES <files...> [EXCLUDE <files...>])
function(velmo_target_sources_in_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "SOURCES;EXCLUDE")
  set(sources ${arg_SOURCES})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(arg_EXCLUDE)
    list(REMOVE_ITEM sources ${arg_EXCLUDE})
    target_sources(${target} PRIVATE ${arg_EXCLUDE})
  endif()

  if(NOT VELMO_UNITY OR VELMO_UNITY_BATCH_SIZE LESS 2)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()

  set(alone)
  foreach(source IN LISTS sources)
    if(source IN_LIST VELMO_UNITY_ALONE)
      list(APPEND alone "${source}")
    endif()
  endforeach()
  if(alone)
    list(REMOVE_ITEM sources ${alone})
    target_sources(${target} PRIVATE ${alone})
  endif()

  list(SORT sources)
  # The sources stay listed for editors, compiled only through their batch.
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${sources})

  set(batch_folder "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}")
  set(current_folder "")
  set(content "")
  set(count 0)
  set(index 0)
  set(batches)
  list(APPEND sources "") # an empty entry ends the last batch
  foreach(source IN LISTS sources)
    set(folder "")
    if(source)
      file(RELATIVE_PATH relative "${arg_ROOT}" "${source}")
      get_filename_component(folder "${relative}" DIRECTORY)
    endif()
    if(count GREATER 0 AND (NOT source OR NOT folder STREQUAL current_folder OR count EQUAL VELMO_UNITY_BATCH_SIZE))
      string(REPLACE "/" "_" name "${current_folder}")
      set(batch "${batch_folder}/${name}_${index}.cpp")
      set(existing "")
      if(EXISTS "${batch}")
        file(READ "${batch}" existing)
      endif()
      if(NOT existing STREQUAL content)
        file(WRITE "${batch}" "${content}")
      endif()
      list(APPEND batches "${batch}")
      math(EXPR index "${index} + 1")
      set(content "")
      set(count 0)
    endif()
    if(source)
      if(NOT folder STREQUAL current_folder)
        set(index 0)
      endif()
      set(current_folder "${folder}")
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  # Batches of an earlier configure that are no longer made would only mislead.
  file(GLOB stale "${batch_folder}/*.cpp")
  if(stale)
    list(REMOVE_ITEM stale ${batches})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()

  # A test fixture in an anonymous namespace of an included source looks, to the compiler, like one declared in a
  # header.
  set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS "-Wno-subobject-linkage")
  target_sources(${target} PRIVATE ${batches})
endfunction()
