# Turns a file into a C++ source holding its bytes, as the array NAME and
# its length NAMESize.
# -DINPUT=song.sgim -DOUTPUT=embedded_song_data.cpp [-DNAME=kEmbeddedSongImage]
if(NOT NAME)
  set(NAME kEmbeddedSongImage)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nextern const uint8_t ${NAME}[];\nextern const size_t ${NAME}Size;\nalignas(16) const uint8_t ${NAME}[] = {\n${bytes}\n};\nconst size_t ${NAME}Size = ${size};\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
