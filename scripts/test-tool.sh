# Shared by the scripts that run the community's validators on the built plug-ins (pluginval.sh,
# clap-info.sh); sourced, not run.

# locate_test_tool GIVEN PROGRAM CACHED BUILD ARCHIVE...
# Prints the validator to use, first found wins: GIVEN (a binary named by the caller's environment
# variable), PROGRAM on PATH, the CACHED build of an earlier run, or a build made now by the caller's
# function BUILD from the first ARCHIVE that exists (its output goes to stderr). Prints nothing when
# there is none of them; a failed build fails.
locate_test_tool() {
  local given="$1" program="$2" cached="$3" build="$4"
  shift 4
  if [ -n "$given" ]; then echo "$given"; return; fi
  if command -v "$program" >/dev/null 2>&1; then command -v "$program"; return; fi
  if [ -x "$cached" ]; then echo "$cached"; return; fi
  local archive
  for archive in "$@"; do
    if [ -n "$archive" ] && [ -f "$archive" ]; then
      "$build" "$archive" >&2
      echo "$cached"
      return
    fi
  done
}

# The compiler launcher arguments for CMake: ccache when it is there.
ccache_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  fi
}
