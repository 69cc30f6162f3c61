#!/bin/sh
# Installs what the build needs, builds the Qt 6 variant (build/) and the Qt 5 variant
# (build-qt5/), runs the whole test suite on the Qt 6 build and all but the long tests on the
# Qt 5 build. Exits non-zero when a build or a test fails. JOBS limits the parallel jobs.
set -e
cd "$(dirname "$0")/.."

./scripts/deps.sh
jobs="${JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake -S . -B build-qt5 -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRIX_QT5=ON
cmake --build build --parallel "$jobs"
cmake --build build-qt5 --parallel "$jobs"

status=0
echo "=== Tests, Qt 6 build"
ctest --test-dir build --output-on-failure --parallel "$jobs" || status=1
echo "=== Tests, Qt 5 build (without the long ones)"
ctest --test-dir build-qt5 --output-on-failure --parallel "$jobs" --label-exclude long || status=1

if [ "$status" -ne 0 ]; then
    echo "=== FAILED"
else
    echo "=== All tests passed"
fi
exit "$status"
