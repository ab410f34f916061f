#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest:
# every test in the normal build; the core, text, engines, session, shell and ui
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer; and the
# core, audio, speech and session tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLKARA_SANITIZE=address
cmake --build build-asan --target sanitized_tests
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLKARA_SANITIZE=thread
cmake --build build-tsan --target sanitized_tests

# Every run goes to the end, so one failure does not hide another's.
status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-asan -L sanitized --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-tsan -L sanitized --output-on-failure -j "$jobs" || status=1
exit "$status"
