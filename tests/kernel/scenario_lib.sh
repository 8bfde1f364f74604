# What the scenarios share; sourced by each, in the guest (busybox sh) and, for
# the ones compared with the model, on the host (sh). A scenario runs in a
# folder of its own (the guest's /tmp, a fresh folder on the host) and names
# its files relative to it.

# Runs a command and reports it: the command line, what it printed (standard
# output and error together) and its exit status.
report() {
  echo "\$ $*"
  "$@" 2>&1
  echo "status $?"
}

# The exit statuses of N runs of a command, one per line, into FILE; the
# messages of the failed runs into FILE.err.
statuses() {
  file=$1 count=$2
  shift 2
  : >"$file" && : >"$file.err"
  i=0
  while [ "$i" -lt "$count" ]; do
    "$@" >/dev/null 2>>"$file.err"
    echo $? >>"$file"
    i=$((i + 1))
  done
}

# Prints how many of the statuses in the files are 0, and how many there are.
zero_count() {
  cat "$@" | awk '{ n++ } $1 == 0 { z++ } END { printf "%d of %d\n", z, n }'
}

# The port's active device as the kernel reports it ("none" when free).
active_device() {
  cat /proc/sys/dev/parport/parport0/devices/active 2>/dev/null
}
