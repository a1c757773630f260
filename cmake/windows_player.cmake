# The player for Windows, cross-built with mingw-w64 and linked statically so
# that it needs no DLL beyond the system's.
file(GLOB WINDOWS_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_executable(player ${WINDOWS_PLAYER_SOURCES})
target_link_libraries(player embedded_song player_core winmm)
target_link_options(player PRIVATE -static -static-libgcc -static-libstdc++ -s)
