#!/usr/bin/env bash
# Checks that the Debian packages a target needs are installed.
# Run as root it installs what is missing; otherwise it prints the one
# apt-get line to run and fails.
#   tools/deps.sh build   packages for building, running and packaging ppiterm
#   tools/deps.sh test    the above plus what the tests need
#   tools/deps.sh bench   the build packages plus what the benchmarks need
set -euo pipefail

# dpkg-dev and file: `make package` (CPack runs dpkg-shlibdeps and file).
build_packages=(g++ cmake ninja-build pkg-config libncurses-dev dpkg-dev file)
# qemu-system-x86, busybox-static, cpio: the kernel bench (tests/kernel), which
# also fetches Debian's kernel image with apt-get download into its cache.
kernel_bench_packages=(qemu-system-x86 busybox-static cpio)
# xvfb, xterm, rxvt-unicode, xdotool, imagemagick: the program in real X terminals (tests/x11);
# ncurses-term: the terminfo entries of more terminals (wy50, rxvt, konsole, putty, mintty).
test_packages=(lintian libgtest-dev libvterm-dev nlohmann-json3-dev clang libclang-rt-dev clang-format man-db
  locales sigrok-cli python3 screen tmux xvfb xterm rxvt-unicode xdotool imagemagick ncurses-term
  "${kernel_bench_packages[@]}")
# strace: system calls per key; valgrind: instructions per key (callgrind);
# gcc: the start-up and memory floors, plain C programs;
# libbenchmark-dev: `make bench-model`; python3 and the kernel bench's packages:
# the time of the kernel bench.
bench_packages=(libvterm-dev strace valgrind gcc libbenchmark-dev python3
  "${kernel_bench_packages[@]}")

wanted=("${build_packages[@]}")
case "${1:-build}" in
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${bench_packages[@]}") ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps: not a Debian system; make sure these are installed: ${wanted[*]}" >&2
  exit 0
fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing+=("$package") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi

echo "deps: missing Debian packages. Install them with:" >&2
echo "  sudo apt-get install ${missing[*]}" >&2
exit 1
