# Sourced by the scripts that build a tree. velk_configure DIR ARGS... configures
# DIR with ARGS, and under CI (CI=true) with warnings as errors; every build
# uses all the machine's cores unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

velk_configure() {
  local dir="$1"
  shift
  local args=("$@")
  [ "${CI:-}" = true ] && args+=(-DVELK_WERROR=ON)
  cmake -S . -B "$dir" "${args[@]}"
}
