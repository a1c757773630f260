# The player for Windows, cross-built with mingw-w64 and linked statically so
# that it needs no DLL beyond the system's.
include(${CMAKE_SOURCE_DIR}/cmake/player_code.cmake)
file(GLOB WINDOWS_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_small_player("${WINDOWS_PLAYER_SOURCES}")
target_link_libraries(player winmm)
target_link_options(player PRIVATE -static -static-libgcc -static-libstdc++ -s)
