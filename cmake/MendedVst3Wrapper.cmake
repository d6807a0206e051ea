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
# The shared library keeps JUCE compiled once, for the VST3, the standalone and the tests alike (its juce_gui_basics
# mended on its own: cmake/MendedJuceModules.cmake).
# If the patch does not apply (another JUCE), configuring stops and names the file (cmake/JucePatches.cmake).

include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")

function(velmo_mend_vst3_wrapper vst3_target)
  set(mended_root "${CMAKE_BINARY_DIR}/juce-mended")
  # The wrapper's module is copied whole: its files include each other by relative paths, and each of its headers
  # must be found once, in the copy. Of the other modules only the patched files are copied.
  velmo_copy_patched_juce(
    PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-7.0.5-vst3-wrapper.patch"
    DESTINATION "${mended_root}"
    WHOLE_MODULES juce_audio_plugin_client)

  velmo_compile_plugin_client_from_copy(FORMAT VST3 COPY "${mended_root}" TARGET ${vst3_target})
endfunction()
