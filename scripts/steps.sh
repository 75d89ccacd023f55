# Parts of a test run, for test.sh (sourced).
#
#   step NAME COMMAND...   runs COMMAND with its output shown as it goes; when it
#                          fails, says so with its exit status and its last lines
#   finish                 prints one line with every part, passed or failed and
#                          its minutes, and exits non-zero when a part failed
#
# The caller must not use `set -e`: a failing part is reported, not fatal.

steps_summary=()
steps_status=0

step() {
  local name=$1; shift
  local log started status
  log=$(mktemp)
  started=$(date +%s)
  echo "== $name =="
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  local minutes
  minutes=$(awk -v s=$(( $(date +%s) - started )) 'BEGIN { printf "%.1f", s / 60 }')
  if [ "$status" -eq 0 ]; then
    steps_summary+=("$name: passed ($minutes min)")
  else
    steps_summary+=("$name: FAILED ($minutes min)")
    steps_status=1
    echo
    echo "== FAILED: $name (exit status $status); its last lines:"
    tail -n 30 "$log" | sed 's/^/   | /'
    echo
  fi
  rm -f "$log"
  return "$status"
}

finish() {
  local IFS='|'
  local line="${steps_summary[*]}"
  echo
  echo "Summary: ${line//|/ | }"
  exit $steps_status
}
