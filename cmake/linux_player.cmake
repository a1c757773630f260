# The player for Linux: ALSA's default PCM and the terminal.
find_package(ALSA REQUIRED)
find_package(Threads REQUIRED)
file(GLOB LINUX_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
list(REMOVE_ITEM LINUX_PLAYER_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/linux/main.cpp)
# The platform layer alone, for the player and for `songtool play`.
add_library(linux_platform STATIC ${LINUX_PLAYER_SOURCES})
target_link_libraries(linux_platform player_core ALSA::ALSA Threads::Threads)
add_executable(player ${CMAKE_SOURCE_DIR}/src/platform/linux/main.cpp)
target_link_libraries(player linux_platform embedded_song player_core)
target_link_libraries(songtool linux_platform)
