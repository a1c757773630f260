find_package(GTest REQUIRED)
include(GoogleTest)

# The LV2 instrument's test host needs liblilv (Debian liblilv-dev).
if(TARGET songplayer_lv2)
  pkg_check_modules(LILV IMPORTED_TARGET lilv-0)
  if(NOT LILV_FOUND AND "$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "liblilv is missing (Debian liblilv-dev): the LV2 instrument cannot be tested")
  endif()
endif()

# One test program per subsystem folder under tests/; every .cpp in it joins.
# Each links the layer it tests (and what its fixtures take from beside it),
# so that a test reaching past that layer fails to link; a folder not named
# here (songtool's, which drives the whole program) links every layer.
set(TEST_LAYERS_song song_format embedded_song)
set(TEST_LAYERS_synth engine)
set(TEST_LAYERS_sequencer engine)
set(TEST_LAYERS_effects engine song_language embedded_song)
set(TEST_LAYERS_compiler song_language engine embedded_song)
set(TEST_LAYERS_visual picture embedded_song)
set(TEST_LAYERS_player player_core embedded_song)
set(TEST_LAYERS_speech speech)
file(GLOB TEST_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${TEST_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    if(name STREQUAL "plugin" AND NOT LILV_FOUND)
      continue()  # no plugin, or no liblilv to host it
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(sources)
      add_executable(test_${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/test_main.cpp)
      target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      if(DEFINED TEST_LAYERS_${name})
        target_link_libraries(test_${name} ${TEST_LAYERS_${name}} GTest::gtest GTest::gmock pthread)
      else()
        target_link_libraries(test_${name} embedded_song song_language player_core GTest::gtest GTest::gmock pthread)
      endif()
      target_compile_definitions(test_${name} PRIVATE
        SOURCE_DIR="${CMAKE_SOURCE_DIR}" BINARY_DIR="${CMAKE_BINARY_DIR}")
      gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endforeach()

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
find_package(benchmark QUIET)
if(BENCH_SOURCES AND benchmark_FOUND)
  # A measurement, built when asked for (scripts/bench.sh), not by default.
  add_executable(bench EXCLUDE_FROM_ALL ${BENCH_SOURCES})
  target_link_libraries(bench embedded_song song_language player_core benchmark::benchmark)
  # The compile benchmark reads the built-in song's source.
  target_compile_definitions(bench PRIVATE SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()

# Hostile inputs and awkward targets for songtool, one table; its figures
# (exit, seconds, peak memory per row) land in adversarial-report.txt.
add_test(NAME adversarial_table
  COMMAND ${CMAKE_SOURCE_DIR}/tests/adversarial/run.sh ${CMAKE_BINARY_DIR}
          ${CMAKE_BINARY_DIR}/adversarial-report.txt)
# The longest test: started first (its cost), so that the others run beside it.
set_tests_properties(adversarial_table PROPERTIES TIMEOUT 600 COST 10000)

# The player restores the terminal however it is stopped (tmux drives it).
add_test(NAME terminal_restore COMMAND ${CMAKE_SOURCE_DIR}/tests/terminal/restore.sh ${CMAKE_BINARY_DIR})
set_tests_properties(terminal_restore PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# The page of songtool web in headless Chromium against songtool's own
# render and picture (skipped with one line without emscripten or Chromium).
add_test(NAME web_page COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(web_page PROPERTIES TIMEOUT 300 COST 5000)

# The engine tests and the MIDI export's round trip also play random song images.
target_sources(test_effects PRIVATE ${CMAKE_SOURCE_DIR}/tests/compiler/random_song.cpp)
target_sources(test_songtool PRIVATE ${CMAKE_SOURCE_DIR}/tests/compiler/random_song.cpp)

# songtool's tests decode what it writes, and run it as a user does.
if(TARGET test_songtool)
  target_link_libraries(test_songtool PkgConfig::AUDIO_FILES)
  target_sources(test_songtool PRIVATE ${CMAKE_SOURCE_DIR}/tests/player/run_program.cpp)
  # The snapshot store is tested as a piece of its own.
  target_sources(test_songtool PRIVATE ${CMAKE_SOURCE_DIR}/tools/songtool/snapshot_store.cpp
                                       ${CMAKE_SOURCE_DIR}/tools/songtool/frame_stream.cpp)
  target_include_directories(test_songtool PRIVATE ${CMAKE_SOURCE_DIR}/tools/songtool)
endif()

# The measuring script on made-up recordings, and the built-in song against
# its targets (python3 with numpy).
add_test(NAME AnalyzeRender.Script COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/analyze_render_test.py)
add_test(NAME AnalyzeRender.BuiltInSongMeetsItsTargets
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/song_targets.sh $<TARGET_FILE:songtool> ${CMAKE_BINARY_DIR})

# The lyrics check on a placed piece as songtool speak writes it (pocketsphinx).
add_test(NAME LyricsCheck.PlacedPiece
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/lyrics_check_test.py $<TARGET_FILE:songtool>)

# Random song images for the scripts that compare renders between builds.
add_executable(random_images ${CMAKE_SOURCE_DIR}/tests/random_images.cpp ${CMAKE_SOURCE_DIR}/tests/compiler/random_song.cpp)
target_include_directories(random_images PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(random_images song_format)

# The Linux player's own pieces that need no device.
target_sources(test_player PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/linux/done_event.cpp)

# The layer check on a table of small trees.
add_test(NAME LayerCheck.Cases COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.py)

# The song format's numbers are written by their names outside song/format.h;
# the check itself on one-file trees.
add_test(NAME NamedConstants.Tree
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-named-constants.py ${CMAKE_SOURCE_DIR})
add_test(NAME NamedConstants.Script COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/check_named_constants_test.py)

# The LV2 instrument's test host, on liblilv, and the bundle's Turtle checked
# against the LV2 schemas.
if(TARGET test_plugin)
  target_link_libraries(test_plugin PkgConfig::LILV PkgConfig::LV2)
  target_sources(test_plugin PRIVATE ${CMAKE_SOURCE_DIR}/src/plugin/controls.cpp)
  target_compile_definitions(test_plugin PRIVATE LV2_BUNDLE="${LV2_BUNDLE_DIR}/")
  add_dependencies(test_plugin songplayer_lv2)
  add_test(NAME Plugin.TurtleIsValid COMMAND ${CMAKE_SOURCE_DIR}/tests/plugin/validate_turtle.sh ${LV2_BUNDLE_DIR})
  set_tests_properties(Plugin.TurtleIsValid PROPERTIES SKIP_RETURN_CODE 77)
  # The processor time per second of audio, a measurement rather than a test.
  add_executable(plugin_cpu EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/plugin/cpu/plugin_cpu.cpp ${CMAKE_SOURCE_DIR}/tests/plugin/lv2_host.cpp)
  target_include_directories(plugin_cpu PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugin)
  target_link_libraries(plugin_cpu PkgConfig::LILV PkgConfig::LV2)
  target_compile_definitions(plugin_cpu PRIVATE LV2_BUNDLE="${LV2_BUNDLE_DIR}/")
  add_dependencies(plugin_cpu songplayer_lv2)
endif()

# Right and Left in `songtool play` cut what the device holds (a paced FIFO
# device, the key through a pseudo-terminal).
add_test(NAME SongtoolPlay.SeekCutsWhatTheDeviceHolds
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/scripts/seek_cut_test.py $<TARGET_FILE:songtool>)
