# JUCE's standalone window, mended by our own patch (cmake/patches/juce-7.0.5-standalone-menu.patch): its Options
# menu offers no state file that the application would throw away, and the keyboard stays with the plug-in's window
# through clicks on the window's title bar, frame and button, drags, and menus and dialogs closing.
#
# At configure time the wrapper's module is copied whole into the build folder and patched there; the installed JUCE
# is never changed. The standalone wrapper reaches its target through JUCE's juce_audio_plugin_client_Standalone
# interface library, which nothing else links: its source entry points at the copy, and the target's include path
# puts the copy first, so that every header of the module is found there once.
# If the patch does not apply (another JUCE), configuring stops and names the file (cmake/JucePatches.cmake).

include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")

function(velmo_mend_standalone_window standalone_target)
  set(mended_root "${CMAKE_BINARY_DIR}/juce-mended-standalone")
  velmo_copy_patched_juce(
    PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-7.0.5-standalone-menu.patch"
    DESTINATION "${mended_root}"
    WHOLE_MODULES juce_audio_plugin_client)

  velmo_compile_plugin_client_from_copy(FORMAT Standalone COPY "${mended_root}" TARGET ${standalone_target})
  # The window's tests put the mended window on screen too.
  set(VELMO_MENDED_STANDALONE_ROOT "${mended_root}" PARENT_SCOPE)
endfunction()
