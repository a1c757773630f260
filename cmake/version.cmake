# songtool --version: the project's version, and the commit it was built
# from when the sources are a git checkout. The header is written at every
# build (not only at configure time), so that a new commit shows at once;
# it is rewritten only when its text changes, so nothing rebuilds for nothing.
if(CMAKE_SCRIPT_MODE_FILE)
  set(commit "")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(commit "")
    endif()
  endif()
  file(CONFIGURE OUTPUT ${OUTPUT} CONTENT
       "#pragma once\n#define SONGTOOL_VERSION \"${VERSION}\"\n#define SONGTOOL_COMMIT \"${commit}\"\n")
  return()
endif()

function(songtool_version target)
  set(header ${CMAKE_BINARY_DIR}/generated/songtool_version.h)
  add_custom_target(${target}_version
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${header}
            -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/version.cmake
    BYPRODUCTS ${header}
    COMMENT "")
  add_dependencies(${target} ${target}_version)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
