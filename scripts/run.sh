#!/bin/sh
# Installs what the build needs, builds Ovrix (Qt 6, Release) in build/ and starts it.
# Arguments go to the program, e.g. ./scripts/run.sh --platform rk86
set -e
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "${JOBS:-$(nproc)}"
exec build/bin/ovrixqt "$@"
