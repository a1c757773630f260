# The player for Linux: ALSA's default PCM and the terminal. It needs no C++
# runtime, so the linker leaves out every library the code does not call.
find_package(ALSA REQUIRED)
find_package(Threads REQUIRED)
include(${CMAKE_SOURCE_DIR}/cmake/player_code.cmake)
file(GLOB LINUX_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
add_small_player("${LINUX_PLAYER_SOURCES}")
target_link_libraries(player ALSA::ALSA Threads::Threads)
target_link_options(player PRIVATE -Wl,--as-needed)
# The platform layer alone, for `songtool play`.
set(LINUX_PLATFORM_SOURCES ${LINUX_PLAYER_SOURCES})
list(REMOVE_ITEM LINUX_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/linux/main.cpp)
add_library(linux_platform STATIC ${LINUX_PLATFORM_SOURCES})
target_link_libraries(linux_platform player_core ALSA::ALSA Threads::Threads)
target_link_libraries(songtool linux_platform)
