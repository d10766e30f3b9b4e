# Sourced by the host checks: up_within SECONDS PID COMMAND... waits until COMMAND succeeds, and
# fails as soon as the process PID (which must bring it about) has stopped or the time is over.
up_within() {
  local deadline=$((SECONDS + $1)) process="$2"
  shift 2
  until "$@" >/dev/null 2>&1; do
    kill -0 "$process" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
