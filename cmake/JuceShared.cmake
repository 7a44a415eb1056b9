# JUCE's modules, compiled once into one static library that the app, the tests and the tools share.
# Debian builds JUCE against the system's codecs and libraries, so they are linked explicitly here.

if(WIN32)
    # Windows builds take static codecs and picture libraries built by scripts/build-windows from Debian's
    # own sources into HUB_WINDOWS_PREFIX, and the toolchain's zlib.
    add_library(hub_juce_system_libs INTERFACE)
    foreach(library IN ITEMS vorbisfile vorbisenc vorbis FLAC ogg png16 jpeg z)
        find_library(HUB_WINDOWS_LIB_${library} NAMES lib${library}.a REQUIRED)
        target_link_libraries(hub_juce_system_libs INTERFACE ${HUB_WINDOWS_LIB_${library}})
    endforeach()
    find_path(HUB_WINDOWS_THIRD_PARTY_INCLUDES png.h REQUIRED)
    target_include_directories(hub_juce_system_libs INTERFACE ${HUB_WINDOWS_THIRD_PARTY_INCLUDES})
    target_compile_definitions(hub_juce_system_libs INTERFACE FLAC__NO_DLL)
    set(hub_juce_http_definition JUCE_USE_CURL=0)
else()
    pkg_check_modules(HUB_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
        libcurl vorbis vorbisenc vorbisfile ogg flac libpng libjpeg zlib)
    add_library(hub_juce_system_libs INTERFACE)
    target_link_libraries(hub_juce_system_libs INTERFACE PkgConfig::HUB_JUCE_SYSTEM_LIBS)
    set(hub_juce_http_definition JUCE_USE_CURL=1 JUCE_LOAD_CURL_SYMBOLS_LAZILY=0)
endif()

add_library(juce_shared STATIC)

target_link_libraries(juce_shared
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags
        hub_juce_system_libs
        Threads::Threads
        ${CMAKE_DL_LIBS})

# Modal loops are compiled in so that tests can pump posted callbacks with runDispatchLoopUntil; the hub
# itself never runs a modal loop.
target_compile_definitions(juce_shared
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_DARK_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        ${hub_juce_http_definition}
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:juce_shared,COMPILE_DEFINITIONS>)

target_include_directories(juce_shared
    INTERFACE
        $<TARGET_PROPERTY:juce_shared,INCLUDE_DIRECTORIES>)

set_target_properties(juce_shared PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# Debian's libcurl deprecates a query JUCE 7.0.5 still uses; the warning is JUCE's, not ours.
target_compile_options(juce_shared PRIVATE -Wno-deprecated-declarations)
