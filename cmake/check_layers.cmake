# Fails when a source under src/ includes a header of a layer above its own,
# or of another group of its rank (the song language and the engine do not
# include each other), or lies in a folder the layer table does not know.
# The layers are the table in layers.cmake. An include is taken as the
# compiler finds it: quoted, beside the source first, then under src/;
# angle-bracketed, under src/. Relative paths are resolved; what is found
# nowhere under src/ is not ours (the system's and the libraries' headers).
# Run with -DSOURCE_DIR=<project> [-DSTAMP=<file written on success>].
cmake_policy(VERSION 3.25)  # run with -P: no project sets the policies
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(src ${SOURCE_DIR}/src)
file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
set(faults "")
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" from ${file})
  if(NOT DEFINED LAYER_RANK_${from} OR from STREQUAL file)
    string(APPEND faults "  src/${file} lies in a folder the layer table (cmake/layers.cmake) does not know\n")
    continue()
  endif()
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${src}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*" "\\1;\\2" parts "${line}")
    list(GET parts 0 quote)
    list(GET parts 1 header)
    if(quote STREQUAL "\"" AND EXISTS ${src}/${dir}/${header})
      set(target ${dir}/${header})
    elseif(EXISTS ${src}/${header})
      set(target ${header})
    else()
      continue()  # not a header of ours
    endif()
    cmake_path(NORMAL_PATH target)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"]).*" "\\1" written "${line}")
    string(REGEX MATCH "^[^/]+" to ${target})
    if(to STREQUAL ".." OR to STREQUAL target OR NOT DEFINED LAYER_RANK_${to})
      string(APPEND faults "  src/${file} includes ${written} from outside the known folders of src/\n")
    elseif(LAYER_RANK_${to} GREATER LAYER_RANK_${from} OR
           (LAYER_RANK_${to} EQUAL LAYER_RANK_${from} AND NOT LAYER_GROUP_${to} STREQUAL LAYER_GROUP_${from}))
      string(APPEND faults "  src/${file} includes ${written} (${to}/) from a layer above or beside it\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that do not point down the layers:\n${faults}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
