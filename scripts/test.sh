#!/bin/sh
# Installs what the build needs, builds the Qt 6 variant (build/), the Qt 5 variant
# (build-qt5/) and the sanitizer build (build-san/: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer targets), runs the whole test suite on the Qt 6
# build, all but the long tests on the Qt 5 build and the sanitizer build, with a virtual X
# display for the tests that drive the program's window, then runs every fuzz target for a
# bounded time (scripts/fuzz.sh). Exits non-zero when a build, a test or a fuzz target fails.
# JOBS limits the parallel jobs.
set -e
cd "$(dirname "$0")/.."

./scripts/deps.sh
jobs="${JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake -S . -B build-qt5 -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRIX_QT5=ON
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOVRIX_FUZZ=ON
cmake --build build --parallel "$jobs"
cmake --build build-qt5 --parallel "$jobs"
cmake --build build-san --parallel "$jobs"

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
# Any sanitizer report ends the test program with an error (leaks included).
# There: the core's quick tests, and the Qt pump's tests, whose window deletion only a
# sanitizer can see going wrong.
echo "=== Tests, sanitizer build (the core's quick tests and the pump's)"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir build-san --output-on-failure --parallel "$jobs" --label-regex core || status=1
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1" QT_QPA_PLATFORM=offscreen \
    ctest --test-dir build-san --output-on-failure --parallel "$jobs" --tests-regex '^QtPump\.' || status=1
echo "=== Fuzzing, sanitizer build"
./scripts/fuzz.sh build-san || status=1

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
