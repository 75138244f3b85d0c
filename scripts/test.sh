#!/usr/bin/env bash
# Installs what is missing, builds, runs the whole test suite offscreen (as
# root, also as a user who is not), the threaded tests again under
# ThreadSanitizer, the whole suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, then each fuzz target for 20 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { printf '\n=== %s\n' "$*"; }
# The figures the soak and fault tests print (ctest shows a passing test's
# output only in its log).
figures() { grep -h -E 'QINFO .*(soak|faults)' "$1/Testing/Temporary/LastTest.log" || true; }

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Some kernels randomise more address bits than the sanitizers accept.
runner=""
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  runner="setarch $(uname -m) -R"
fi

# Line tables are all a failure's backtrace needs; full debug information
# would take a fifth longer to build.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

# The console's tests mostly wait on its timing (pauses, pty reads), not on
# the processor: they run eight at a time even on a small machine.
jobs=$(( $(nproc) < 8 ? 8 : $(nproc) ))

stage "Tests (offscreen)"
bash scripts/build.sh build "${lean[@]}"
(cd build && ctest --output-on-failure -j "$jobs")
figures build

# Root passes what stops everyone else (a tty another program holds in
# exclusive mode, a file without read permission): as root, the suite runs
# once more as a user who is not, on a copy of the tree that user owns.
if [ "$(id -u)" -eq 0 ]; then
  stage "Tests (offscreen) as a user who is not root"
  # The two-minute soak ran above; here a shorter one does.
  QV_SOAK_SECONDS=30 bash scripts/test_unprivileged.sh build "$jobs"
fi

stage "Threaded tests under ThreadSanitizer"
QV_BUILD_TARGET=threaded_tests bash scripts/build.sh build-tsan -DQV_SANITIZE_THREAD=ON "${lean[@]}"
(
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
  # The two-minute soak ran above; here a shorter one does.
  export QV_SOAK_SECONDS=30
  cd build-tsan && $runner ctest --output-on-failure -L threaded -j "$jobs"
)
figures build-tsan

stage "Tests under AddressSanitizer + UndefinedBehaviorSanitizer"
bash scripts/build.sh build-asan -DQV_SANITIZE_ADDRESS=ON "${lean[@]}"
(
  # Two frames per allocation: a suppression in tests/lsan.supp then names
  # the library that allocated, never one further down the stack.
  export ASAN_OPTIONS="halt_on_error=1 print_stacktrace=1 detect_leaks=1 malloc_context_size=2"
  export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp print_suppressions=0"
  export QV_SOAK_SECONDS=30
  cd build-asan && $runner ctest --output-on-failure -j "$jobs"
)
figures build-asan

# 20 s per target keeps CI within its budget on two cores; scripts/fuzz.sh
# takes a longer time for a session by hand.
stage "Fuzzing, 20 s per target"
bash scripts/fuzz.sh 20
