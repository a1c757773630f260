# The AVX2 and AVX-512 render paths, each in its own file compiled for its
# instruction set; the rest of the engine keeps the SSE2 baseline, and the
# path is chosen at start-up from the processor. Off, the engine has the
# four-wide path only (a smaller program).
target_sources(engine PRIVATE ${CMAKE_SOURCE_DIR}/src/wide/simd_path.cpp)
if(SONGPLAYER_WIDE_PATHS)
  target_sources(engine PRIVATE
    ${CMAKE_SOURCE_DIR}/src/wide/lane_banks.cpp
    ${CMAKE_SOURCE_DIR}/src/wide/wide_frames.cpp
    ${CMAKE_SOURCE_DIR}/src/wide/render_avx2.cpp
    ${CMAKE_SOURCE_DIR}/src/wide/render_avx512.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/wide/render_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
  # GCC schedules the AVX-512 file's instructions before register allocation
  # too: its long chains then overlap better (the arithmetic is unchanged).
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/wide/render_avx512.cpp PROPERTIES COMPILE_OPTIONS
    "-mavx512f;$<$<CXX_COMPILER_ID:GNU>:-fschedule-insns>;$<$<CXX_COMPILER_ID:GNU>:-fsched-pressure>")
else()
  target_sources(engine PRIVATE ${CMAKE_SOURCE_DIR}/src/wide/wide_paths_off.cpp)
endif()
