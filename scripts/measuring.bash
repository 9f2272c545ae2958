# What the scripts that measure the running client share (sourced by scripts/measure and
# scripts/measure-desktop).

# Waits up to the given seconds for a line in a file: wait_for_line FILE PATTERN SECONDS. On giving
# up it says so and shows the file.
wait_for_line() {
  local deadline=$(( $(date +%s) + $3 ))
  until grep -q "$2" "$1" 2>/dev/null; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "$(basename "$0"): gave up waiting for '$2'" >&2
      cat "$1" >&2 || true
      return 1
    fi
    sleep 0.05
  done
}

# Time on a CPU of all threads of a process, in nanoseconds, from the scheduler's own accounting
# (exact; the tick-sampled times of /proc/PID/stat are too coarse for an idle process).
cpu_nanoseconds() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {printf "%.0f", sum}'; }

# A loopback address for the test Tessaron that no other run is likely to use.
random_loopback_address() { echo "127.$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1))"; }
