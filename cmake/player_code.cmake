# The players' own build of the engine, kept small. The code is compiled once
# more, apart from the engine library that songtool and the tests use:
# without exceptions, RTTI or thread-safe statics, so that nothing of the C++
# runtime is linked in; one section per function, so that the linker drops
# every function nobody calls; and the code outside the sound (picture, song
# view, platform) optimised for size. The sound keeps the project's flags and
# optimisation, so its arithmetic is the engine library's.
# The folders come from the layer table (cmake/layers.cmake); of the folders
# marked `listed` the player takes the files named here: the song view and
# the trusted reader of the image it embeds, and the wide paths left out.
set(PLAYER_SOUND_SOURCES ${CMAKE_SOURCE_DIR}/src/wide/player_path.cpp
  ${CMAKE_SOURCE_DIR}/src/song/bit_reader.cpp ${CMAKE_SOURCE_DIR}/src/song/zero_fill.cpp)
set(PLAYER_OTHER_SOURCES ${CMAKE_SOURCE_DIR}/src/song/song_view.cpp
  ${CMAKE_SOURCE_DIR}/src/song/trusted_reader.cpp ${CMAKE_SOURCE_DIR}/src/song/embedded/embedded_song.cpp)
foreach(folder ${LAYER_FOLDERS})
  file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(LAYER_PLAYER_${folder} STREQUAL "sound")
    list(APPEND PLAYER_SOUND_SOURCES ${folder_sources})
  elseif(LAYER_PLAYER_${folder} STREQUAL "other")
    list(APPEND PLAYER_OTHER_SOURCES ${folder_sources})
  endif()
endforeach()
set(PLAYER_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections)
set(PLAYER_LINK_OPTIONS -Wl,--gc-sections)

# A library, so that the linker takes only the objects the player needs.
add_library(player_code STATIC ${PLAYER_SOUND_SOURCES} ${PLAYER_OTHER_SOURCES} ${EMBEDDED_SONG_SOURCE})
target_compile_options(player_code PRIVATE ${PLAYER_CODE_OPTIONS})
add_dependencies(player_code layer_check)

# PLATFORM_SOURCES: the player's own sources, for its operating system.
function(add_small_player PLATFORM_SOURCES)
  list(APPEND PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/small_runtime.cpp)
  set_source_files_properties(${PLAYER_OTHER_SOURCES} ${PLATFORM_SOURCES} PROPERTIES COMPILE_OPTIONS -Os)
  add_executable(player ${PLATFORM_SOURCES})
  target_compile_options(player PRIVATE ${PLAYER_CODE_OPTIONS})
  target_link_libraries(player player_code)
  target_link_options(player PRIVATE ${PLAYER_LINK_OPTIONS})
endfunction()
