# Fails when a source under src/ includes a header of a layer above its own.
# Layers, lowest first; a folder may include its own layer and those below.
#   0 song            the image format
#   0 files           reading and writing outside files
#   1 compiler        the song language
#   1 sequencer synth effects engine   the engine
#   2 visual          the picture
#   3 player platform the program
#   4 speech          words for the vocoder buses, over the language and the player
#   4 plugin          the live instrument, over the language and the engine
# The compiler and the engine stand side by side: neither includes the other.
# Run with -DSOURCE_DIR=<project> [-DSTAMP=<file written on success>].
cmake_policy(VERSION 3.25)  # run with -P: no project sets the policies
set(rank_song 0)
set(rank_files 0)
set(group_files files)
set(rank_compiler 1)
set(rank_sequencer 1)
set(rank_synth 1)
set(rank_effects 1)
set(rank_engine 1)
set(rank_wide 1)
set(rank_visual 2)
set(rank_player 3)
set(rank_platform 3)
set(rank_speech 4)
set(rank_plugin 4)
set(group_plugin plugin)
set(group_compiler language)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" from ${file})
  if(NOT DEFINED rank_${from})
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" to "${header}")
    if(NOT DEFINED rank_${to})
      continue()  # a header beside the source, without a folder
    endif()
    set(bad FALSE)
    if(rank_${to} GREATER rank_${from})
      set(bad TRUE)
    elseif(rank_${to} EQUAL rank_${from} AND NOT "${group_${to}}" STREQUAL "${group_${from}}")
      set(bad TRUE)  # the compiler and the engine do not include each other
    endif()
    if(bad)
      string(APPEND faults "  src/${file} includes \"${header}\" from a layer above or beside it\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that point up the layers:\n${faults}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
