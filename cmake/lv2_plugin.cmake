# The LV2 instrument songplayer.lv2, built when the LV2 headers are there
# (Debian lv2-dev). It is a loadable module, so it compiles the layers it
# uses once more as position-independent code, the engine without the wide
# paths (the plugin renders four-wide), and exports only lv2_descriptor.
# cmake --install puts the bundle in LV2_PATH's first folder, else ~/.lv2.
pkg_check_modules(LV2 IMPORTED_TARGET lv2)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
if(NOT LV2_FOUND)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "The LV2 headers are missing (Debian lv2-dev): the songplayer.lv2 plugin cannot be built and tested")
  endif()
  message(STATUS "LV2 headers not found: the songplayer.lv2 plugin is not built")
  return()
endif()

# The bundle stands alone in a folder, so LV2_PATH=<build>/lv2 finds it.
set(LV2_BUNDLE_DIR ${CMAKE_BINARY_DIR}/lv2/songplayer.lv2)
file(GLOB PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/plugin/*.cpp)
# The sources of the layers below, as their libraries have them, but the wide paths.
set(PLUGIN_LAYER_SOURCES "")
foreach(library song_format file_access song_language engine)
  get_target_property(sources ${library} SOURCES)
  list(APPEND PLUGIN_LAYER_SOURCES ${sources})
endforeach()
list(FILTER PLUGIN_LAYER_SOURCES EXCLUDE REGEX "/src/wide/")
add_library(songplayer_lv2 MODULE
  ${PLUGIN_SOURCES} ${PLUGIN_LAYER_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/wide/player_path.cpp
  ${CMAKE_SOURCE_DIR}/src/song/embedded/embedded_song.cpp ${EMBEDDED_SONG_SOURCE})
add_dependencies(songplayer_lv2 layer_check)
target_link_libraries(songplayer_lv2 PRIVATE PkgConfig::LV2 PkgConfig::SAMPLERATE)
set_target_properties(songplayer_lv2 PROPERTIES
  OUTPUT_NAME songplayer PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${LV2_BUNDLE_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(songplayer_lv2 PRIVATE -Wl,--no-undefined -Wl,--as-needed)
foreach(ttl manifest.ttl songplayer.ttl)
  configure_file(${CMAKE_SOURCE_DIR}/src/plugin/${ttl} ${LV2_BUNDLE_DIR}/${ttl} COPYONLY)
endforeach()

# The folder is chosen when installing, so `LV2_PATH=... cmake --install` works.
set(LV2_INSTALL_DIR "" CACHE PATH
    "Where cmake --install puts songplayer.lv2; empty: the first folder of LV2_PATH when installing, else ~/.lv2")
install(CODE "
  set(folder \"${LV2_INSTALL_DIR}\")
  if(NOT folder AND NOT \"\$ENV{LV2_PATH}\" STREQUAL \"\")
    string(REPLACE \":\" \";\" folders \"\$ENV{LV2_PATH}\")
    list(GET folders 0 folder)
  elseif(NOT folder)
    set(folder \"\$ENV{HOME}/.lv2\")
  endif()
  file(INSTALL \"${LV2_BUNDLE_DIR}\" DESTINATION \"\${folder}\")
")
