# Turns a song image into a C++ source holding its bytes.
# -DINPUT=song.sgim -DOUTPUT=embedded_song_data.cpp
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n\nextern const uint8_t kEmbeddedSongImage[];\nextern const size_t kEmbeddedSongImageSize;\nalignas(16) const uint8_t kEmbeddedSongImage[] = {\n${bytes}\n};\nconst size_t kEmbeddedSongImageSize = ${size};\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.tmp" "${OUTPUT}")
