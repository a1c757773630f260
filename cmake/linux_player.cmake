# The player for Linux: ALSA's default PCM and the terminal.
find_package(ALSA REQUIRED)
find_package(Threads REQUIRED)
file(GLOB LINUX_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
add_executable(player ${LINUX_PLAYER_SOURCES})
target_link_libraries(player embedded_song player_core ALSA::ALSA Threads::Threads)
