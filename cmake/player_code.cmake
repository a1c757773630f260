# The players' own build of the engine, kept small. The code is compiled once
# more, apart from the engine library that songtool and the tests use:
# without exceptions, RTTI or thread-safe statics, so that nothing of the C++
# runtime is linked in; one section per function, so that the linker drops
# every function nobody calls; and the code outside the sound (picture, song
# view, platform) optimised for size. The sound keeps the project's flags and
# optimisation, so its arithmetic is the engine library's.
# The folders come from the layer table (cmake/layers.cmake), with the files
# it lists of the song image and the wide paths, and the embedded song.
layer_sources(PLAYER sound PLAYER_SOUND_SOURCES)
layer_sources(PLAYER other PLAYER_OTHER_SOURCES)
list(PREPEND PLAYER_SOUND_SOURCES ${LISTED_SOUND_SOURCES})
list(PREPEND PLAYER_OTHER_SOURCES ${LISTED_OTHER_SOURCES} ${CMAKE_SOURCE_DIR}/src/song/embedded/embedded_song.cpp)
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
