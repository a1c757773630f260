# Sourced by the build scripts: with ccache installed, every CMake build
# compiles through it (cache_args for the configure step), with paths taken
# relative to the checkout, so a second build, or a fresh clone on the same
# machine, takes the objects it has compiled before from the cache.
cache_args=()
if command -v ccache >/dev/null; then
  cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
