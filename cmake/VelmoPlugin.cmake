# The plug-in: one shared-code static library (program code and JUCE, compiled once)
# linked by the VST3, the standalone application, the tests and the benchmarks.

juce_add_plugin(Velmo
  PRODUCT_NAME "Velmo"
  VERSION 1.0.1
  COMPANY_NAME "Brenvalia"
  PLUGIN_MANUFACTURER_CODE Brnv
  PLUGIN_CODE Vlmo
  FORMATS VST3 Standalone
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT TRUE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  VST3_CATEGORIES Instrument Synth
  NEEDS_CURL TRUE
  NEEDS_WEB_BROWSER FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE)

include("${PROJECT_SOURCE_DIR}/cmake/MendedVst3Wrapper.cmake")
velmo_mend_vst3_wrapper(Velmo_VST3)
include("${PROJECT_SOURCE_DIR}/cmake/MendedJuceModules.cmake")
velmo_mend_juce_module(juce_gui_basics juce-7.0.5-idle-window.patch)
velmo_mend_juce_module(juce_events juce-7.0.5-message-dispatch.patch)
velmo_mend_juce_module(juce_graphics juce-7.0.5-edge-table.patch)
include("${PROJECT_SOURCE_DIR}/cmake/MendedStandaloneWindow.cmake")
velmo_mend_standalone_window(Velmo_Standalone)

file(GLOB_RECURSE VELMO_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.cpp")
file(GLOB_RECURSE VELMO_HEADERS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.h")
target_sources(Velmo PRIVATE ${VELMO_HEADERS})
# The update checker is compiled alone: it takes its addresses as definitions of its own (below).
velmo_target_sources_in_batches(Velmo
  ROOT "${PROJECT_SOURCE_DIR}/src"
  SOURCES ${VELMO_SOURCES}
  EXCLUDE "${PROJECT_SOURCE_DIR}/src/header/VelmoUpdateChecker.cpp")

target_include_directories(Velmo PUBLIC "${PROJECT_SOURCE_DIR}/src")

# Configuration shared by everything that includes a JUCE header, so every
# translation unit sees JUCE exactly as it was compiled.
target_compile_definitions(Velmo PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(Velmo
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_basics
    juce::juce_data_structures
    juce::juce_events
    juce::juce_core
    juce::juce_gui_extra
  PUBLIC
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# Code that includes JUCE headers outside the plug-in targets (tests, benchmarks)
# needs the module include folders the shared code was built with.
add_library(velmo_juce_headers INTERFACE)
target_include_directories(velmo_juce_headers INTERFACE
  $<TARGET_PROPERTY:Velmo,INCLUDE_DIRECTORIES>)

# Where a build asks whether a newer version exists: a JSON document with "version" and
# "url", and the page opened when its link is not a web address. Empty (the default):
# the program never asks.
set(VELMO_UPDATE_URL "" CACHE STRING "Address of the update document; empty: no update check")
set(VELMO_UPDATE_FALLBACK_URL "" CACHE STRING "Page opened when the update document's link is unusable")
set_source_files_properties("${PROJECT_SOURCE_DIR}/src/header/VelmoUpdateChecker.cpp" PROPERTIES
  COMPILE_DEFINITIONS "VELMO_UPDATE_URL=\"${VELMO_UPDATE_URL}\";VELMO_UPDATE_FALLBACK_URL=\"${VELMO_UPDATE_FALLBACK_URL}\"")

# The processor's default buses are inactive; without this the standalone
# wrapper would open the audio device with no outputs.
target_compile_definitions(Velmo_Standalone PRIVATE
  "JucePlugin_PreferredChannelConfigurations={0,2}")
include(${CMAKE_CURRENT_LIST_DIR}/VelmoResources.cmake)
