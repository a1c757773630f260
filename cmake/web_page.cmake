# The web page `songtool web` writes: the engine and the picture compiled to
# WebAssembly by emscripten, and the page's own files, carried inside
# songtool. Without emscripten songtool is built without them, and
# `songtool web` says so.
#
# The module is compiled in one emcc run, only when an engine or picture
# source changes. It keeps the project's arithmetic: no contraction into
# fused multiply-adds, no fast-math; the four-wide path runs on WebAssembly's
# 128-bit vectors through emscripten's SSE2 intrinsics. It is a standalone
# module with no imports and no allocator: every record is static, as in
# the player.
find_program(EMCC emcc)
if(NOT EMCC)
  message(STATUS "emscripten not found (Debian package emscripten): songtool web will say so")
  return()
endif()

# The engine's and the picture's sources come from the layer table
# (cmake/layers.cmake), as the players' do.
layer_sources(WEB all WEB_ENGINE_SOURCES)
list(PREPEND WEB_ENGINE_SOURCES ${LISTED_SOUND_SOURCES} ${LISTED_OTHER_SOURCES})
list(APPEND WEB_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/tools/web/web_module.cpp)
set(WEB_ENGINE_FLAGS -O2 -std=c++20 -Wall -Wextra -ffp-contract=off -fno-fast-math -msimd128 -msse2
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  --no-entry -sSTANDALONE_WASM -sINITIAL_MEMORY=8MB -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=256KB)
set(WEB_ENGINE ${CMAKE_BINARY_DIR}/web_engine.wasm)
# Debian's emcc finds its JavaScript modules (acorn) only through NODE_PATH.
add_custom_command(OUTPUT ${WEB_ENGINE}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${EMCC} ${WEB_ENGINE_FLAGS} -I${CMAKE_SOURCE_DIR}/src ${WEB_ENGINE_SOURCES} -o ${WEB_ENGINE}
  DEPENDS ${WEB_ENGINE_SOURCES} ${LAYERED_SOURCES}
  COMMENT "Building the web page's engine with emscripten")

# Each file of the page as an array songtool carries.
set(WEB_PAGE_SOURCES "")
foreach(part IN ITEMS web_engine.wasm page.html engine.js worklet.js ahead.js page.js)
  if(part STREQUAL "web_engine.wasm")
    set(input ${WEB_ENGINE})
  else()
    set(input ${CMAKE_SOURCE_DIR}/tools/web/${part})
  endif()
  string(MAKE_C_IDENTIFIER "kWeb_${part}" name)
  set(output ${CMAKE_BINARY_DIR}/web/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake)
  list(APPEND WEB_PAGE_SOURCES ${output})
endforeach()
target_sources(songtool PRIVATE ${WEB_PAGE_SOURCES})
target_compile_definitions(songtool PRIVATE SONGTOOL_WEB_PAGE)
