#!/bin/sh
# Installs what the build needs, builds the Qt 6 variant (build/) and the Qt 5 variant
# (build-qt5/), runs the whole test suite on the Qt 6 build and all but the long tests on the
# Qt 5 build, with a virtual X display for the tests that drive the program's window. Exits
# non-zero when a build or a test fails. JOBS limits the parallel jobs.
set -e
cd "$(dirname "$0")/.."

./scripts/deps.sh
jobs="${JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake -S . -B build-qt5 -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRIX_QT5=ON
cmake --build build --parallel "$jobs"
cmake --build build-qt5 --parallel "$jobs"

# The tests that drive the program's window want an X display: a virtual one of their own,
# Xvfb, with Mesa's software OpenGL, never the desktop's. Without it they are skipped.
xvfb_pid=""
unset DISPLAY
if command -v Xvfb >/dev/null 2>&1; then
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
    tries=0
    while [ ! -s "$display_file" ] && [ "$tries" -lt 50 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ -s "$display_file" ]; then
        DISPLAY=":$(cat "$display_file")"
        export DISPLAY LIBGL_ALWAYS_SOFTWARE=1
        echo "=== X display $DISPLAY (Xvfb) for the window tests"
    else
        echo "=== Xvfb did not start: the window tests are skipped"
    fi
else
    echo "=== No Xvfb: the window tests are skipped"
fi

status=0
rm -rf build/test-output build-qt5/test-output
echo "=== Tests, Qt 6 build"
ctest --test-dir build --output-on-failure --parallel "$jobs" || status=1
echo "=== Tests, Qt 5 build (without the long ones)"
ctest --test-dir build-qt5 --output-on-failure --parallel "$jobs" --label-exclude long || status=1

for shot in build/test-output/rk86-window.png build-qt5/test-output/rk86-window.png; do
    if [ -f "$shot" ]; then
        echo "=== Screenshot of the running RK-86: $(pwd)/$shot"
    fi
done

if [ "$status" -ne 0 ]; then
    echo "=== FAILED"
else
    echo "=== All tests passed"
fi
exit "$status"
