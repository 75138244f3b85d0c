#!/usr/bin/env bash
# Runs the tests of a built tree (build/, or the folder given as $1) as the
# system user "qvtester", created when missing, with $2 tests at a time.
# Root only. The user gets a copy of the tree in a scratch folder of its own,
# so the tree's own folders need no other permissions; CTest's files name
# the tree by its path, which the copy takes over.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
user=qvtester

[ "$(id -u)" -eq 0 ] || { echo "$0: runs as root only" >&2; exit 1; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "$0: $build is not a built tree" >&2; exit 1; }
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user"
fi

root=$PWD
scratch=$(mktemp -d /tmp/qv-unprivileged.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/tree
mkdir -p "$copy" "$scratch/home" "$scratch/runtime"
# The sources and this one build; the other builds and the history stay.
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$copy" -xf -
tar -C "$root" -cf - "$build" | tar -C "$copy" -xf -
rm -rf "$copy/$build/Testing"
find "$copy/$build" -name CTestTestfile.cmake -print0 |
  FROM=$root TO=$copy xargs -0 perl -pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/g'
chmod 700 "$scratch/runtime"
chown -R "$user:" "$scratch"

cd "$copy/$build"
runuser -u "$user" -- env HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
