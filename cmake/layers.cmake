# The layers of src/, one row per folder, lowest first. The layer check
# (check_layers.cmake), the libraries (CMakeLists.txt) and the players'
# sources (player_code.cmake) are all made from this table: a new folder is
# one row here.
#
#   FOLDER     the folder under src/
#   RANK       a folder includes its own rank and the ranks below
#   GROUP      folders of one rank include each other only in one group
#   LIBRARY    the library its .cpp files go into; - when a CMake file of
#              its own picks them (named in the comment)
#   PLAYER     what the small players take of it: sound (all, built for
#              speed), other (all, built for size), no, or listed (the
#              files player_code.cmake names)
#
macro(layer folder rank group library player)
  list(APPEND LAYER_FOLDERS ${folder})
  set(LAYER_RANK_${folder} ${rank})
  set(LAYER_GROUP_${folder} ${group})
  set(LAYER_LIBRARY_${folder} ${library})
  set(LAYER_PLAYER_${folder} ${player})
  if(NOT "${library}" STREQUAL "-" AND NOT "${library}" IN_LIST LAYER_LIBRARIES)
    list(APPEND LAYER_LIBRARIES ${library})
  endif()
endmacro()

#     FOLDER     RANK GROUP    LIBRARY        PLAYER
layer(song       0    format   song_format    listed)  # the image format
layer(files      0    files    file_access    no)      # reading and writing outside files
layer(compiler   1    language song_language  no)      # the song language
layer(sequencer  1    engine   engine         sound)   # the engine ...
layer(synth      1    engine   engine         sound)
layer(effects    1    engine   engine         sound)
layer(engine     1    engine   engine         sound)
layer(wide       1    engine   -              listed)  # ... and its wide paths (cmake/wide_paths.cmake)
layer(visual     2    engine   picture        other)   # the picture
layer(player     3    program  player_core    sound)   # the program
layer(platform   3    program  -              listed)  # its operating systems (cmake/*_player.cmake)
layer(speech     4    program  speech         no)      # words for the vocoder buses
layer(plugin     4    plugin   -              no)      # the LV2 instrument (cmake/lv2_plugin.cmake)
