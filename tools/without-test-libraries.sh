#!/usr/bin/env bash
# Runs a command as on a machine without the Debian packages that only the
# tests need, so that a build can show it does not depend on them:
#   tools/without-test-libraries.sh make run
# In a mount namespace of its own, every directory that belongs to those
# packages alone is covered by an empty one, and every shared directory that
# holds one of their files is replaced by links to the rest of its entries.
# Nothing outside the namespace changes. Needs root, or unprivileged user
# namespaces; exit status 77 when neither is there.
set -euo pipefail

hidden_packages=(libvterm-dev libgtest-dev libgmock-dev googletest nlohmann-json3-dev)

if [ -z "${PPITERM_WITHOUT_TEST_LIBRARIES:-}" ]; then
  flags=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
  if ! unshare "${flags[@]}" true 2>/dev/null; then
    echo "without-test-libraries: no mount namespace here (needs root or user namespaces)" >&2
    exit 77
  fi
  # Mount points for the namespace; on this side they stay empty directories.
  side_root=$(mktemp -d /tmp/ppiterm-hidden.XXXXXX)
  trap 'rm -rf "$side_root"' EXIT
  status=0
  PPITERM_WITHOUT_TEST_LIBRARIES=$side_root unshare "${flags[@]}" -- "$0" "$@" || status=$?
  exit $status
fi
side_root=$PPITERM_WITHOUT_TEST_LIBRARIES
unset PPITERM_WITHOUT_TEST_LIBRARIES

installed=()
for package in "${hidden_packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
    installed+=("$package")
  fi
done
[ ${#installed[@]} -gt 0 ] || exec "$@"

mapfile -t paths < <(dpkg-query -L "${installed[@]}" | grep '^/' | grep -vx '/\.' | sort -u)

# A directory is covered when every package that owns it is hidden.
owned_only_by_hidden() {
  local owners owner
  owners=$(dpkg-query -S "$1" 2>/dev/null | sed 's/: .*//')
  for owner in ${owners//,/ }; do
    owner=${owner%%:*}
    [[ " ${hidden_packages[*]} " == *" $owner "* ]] || return 1
  done
}

covered=()
files=()
for path in "${paths[@]}"; do
  inside_covered=no
  for dir in "${covered[@]}"; do
    [[ "$path" == "$dir"/* ]] && inside_covered=yes && break
  done
  [ "$inside_covered" = no ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    if owned_only_by_hidden "$path"; then covered+=("$path"); fi
  else
    files+=("$path")
  fi
done

for dir in "${covered[@]}"; do
  mount -t tmpfs -o mode=0755 ppiterm-hidden "$dir"
done

# Deepest directories first, so that a shallower one links to the filtered
# view of a deeper one (the side view is a recursive bind).
mapfile -t parents < <(for file in "${files[@]}"; do dirname "$file"; done |
  sort -u | awk '{ print gsub("/", "/"), $0 }' | sort -rn | cut -d' ' -f2-)
for dir in "${parents[@]}"; do
  side=$(mktemp -d "$side_root/view.XXXXXX")
  mount --rbind "$dir" "$side"
  # Built aside and moved in whole: the directory may hold the very
  # libraries that the commands doing this run on.
  stage=$(mktemp -d "$side_root/stage.XXXXXX")
  mount -t tmpfs -o mode=0755 ppiterm-hidden "$stage"
  find "$side" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r ln -s -t "$stage"
  for file in "${files[@]}"; do
    [ "$(dirname "$file")" = "$dir" ] && rm -f "$stage/$(basename "$file")"
  done
  mount --move "$stage" "$dir"
done

for file in "${files[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    echo "without-test-libraries: $file is still visible" >&2
    exit 1
  fi
done
exec "$@"
