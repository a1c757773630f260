# The layers of src/, one row per folder, lowest first. The layer check
# (check_layers.cmake), the libraries (CMakeLists.txt), the players' sources
# (player_code.cmake) and the web page's (web_page.cmake) are all made from
# this table: a new folder is one row here.
#
#   FOLDER     the folder under src/
#   RANK       a folder includes its own rank and the ranks below
#   GROUP      folders of one rank include each other only in one group
#   LIBRARY    the library its .cpp files go into; - when a CMake file of
#              its own picks them (named in the comment)
#   PLAYER     what the small players take of it: sound (all, built for
#              speed), other (all, built for size), no, or listed (the
#              files LISTED_SOUND_SOURCES and LISTED_OTHER_SOURCES name;
#              the platform's, cmake/*_player.cmake picks)
#   WEB        what the web page's module takes of it: all, no, or listed
#              (the same files as the players)
#
# A folder's sources are its .cpp files and those of its subfolders, apart
# from the subfolders in LAYER_APART, which a CMake file of their own builds.
macro(layer folder rank group library player web)
  list(APPEND LAYER_FOLDERS ${folder})
  set(LAYER_RANK_${folder} ${rank})
  set(LAYER_GROUP_${folder} ${group})
  set(LAYER_LIBRARY_${folder} ${library})
  set(LAYER_PLAYER_${folder} ${player})
  set(LAYER_WEB_${folder} ${web})
  if(NOT "${library}" STREQUAL "-" AND NOT "${library}" IN_LIST LAYER_LIBRARIES)
    list(APPEND LAYER_LIBRARIES ${library})
  endif()
endmacro()

#     FOLDER     RANK GROUP    LIBRARY        PLAYER  WEB
layer(song       0    format   song_format    listed  listed)  # the image format
layer(files      0    files    file_access    no      no)      # reading and writing outside files
layer(compiler   1    language song_language  no      no)      # the song language
layer(sequencer  1    engine   engine         sound   all)     # the engine ...
layer(synth      1    engine   engine         sound   all)
layer(effects    1    engine   engine         sound   all)
layer(engine     1    engine   engine         sound   all)
layer(wide       1    engine   -              listed  listed)  # ... and its wide paths (cmake/wide_paths.cmake)
layer(visual     2    engine   picture        other   all)     # the picture
layer(player     3    program  player_core    sound   no)      # the program
layer(platform   3    program  -              listed  no)      # its operating systems (cmake/*_player.cmake)
layer(speech     4    program  speech         no      no)      # words for the vocoder buses
layer(plugin     4    plugin   -              no      no)      # the LV2 instrument (cmake/lv2_plugin.cmake)

# Built apart: the embedded song image (CMakeLists.txt) and the operating
# systems' halves of the file access (CMakeLists.txt) and of the players.
set(LAYER_APART song/embedded files/posix files/windows platform/linux platform/windows)

# Of the `listed` folders, what the engine needs where it is built on its
# own (the small players, the web page): the four-wide path alone, and the
# reading of an image that was checked when it was built. The sound is built
# for speed in the players, the rest for size.
set(LISTED_SOUND_SOURCES wide/player_path.cpp song/bit_reader.cpp song/zero_fill.cpp)
set(LISTED_OTHER_SOURCES song/song_view.cpp song/trusted_reader.cpp)
list(TRANSFORM LISTED_SOUND_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/)
list(TRANSFORM LISTED_OTHER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/)

# OUT: the sources (full paths) of the folders whose COLUMN (LIBRARY, PLAYER
# or WEB) holds VALUE, in the table's order.
function(layer_sources column value out)
  set(sources "")
  foreach(folder ${LAYER_FOLDERS})
    if(LAYER_${column}_${folder} STREQUAL value)
      file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
      foreach(apart ${LAYER_APART})
        list(FILTER folder_sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/${apart}/")
      endforeach()
      list(APPEND sources ${folder_sources})
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
