#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest:
# every test in the normal build, then the core, text, session and shell tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLKARA_SANITIZE=ON
cmake --build build-asan --target sanitized_tests

# Both runs go to the end, so one failure does not hide the other's.
status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-asan -L sanitized --output-on-failure -j "$jobs" || status=1
exit "$status"
