#!/usr/bin/env bash
# Installs what is missing, builds, runs the whole test suite offscreen, then
# the threaded tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")

bash scripts/build.sh build-tsan -DQV_SANITIZE_THREAD=ON
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
# Some kernels randomise more address bits than ThreadSanitizer accepts.
runner=""
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  runner="setarch $(uname -m) -R"
fi
(cd build-tsan && $runner ctest --output-on-failure -L threaded -j "$(nproc)")
