#!/bin/bash
# Runs every fuzz target of a fuzz build (cmake -DOVRIX_FUZZ=ON with clang) on its seeds and
# fails when one of them finds a crash, a hang, a leak or another sanitizer report.
#
#   scripts/fuzz.sh [BUILD_DIR]          a bounded run, as CI does it (BUILD_DIR: build-san)
#   scripts/fuzz.sh --long [BUILD_DIR]   a million executions each (FUZZ_RUNS), no time limit
#
# The targets are fuzz/<Name>Fuzz.cpp (those named <Name>QtFuzz.cpp run on the Qt host and are
# built only with it); each one's seeds are listed in fuzz/<Name>Fuzz.seeds,
# one a line: a path under the repository, or "testdata/..." for a file of the test-data folder
# (OVRIX_TESTDATA_DIR, ../shared/testdata by default); shell globs are expanded ("**" too).
# Blank lines and lines starting with "#" are skipped. The seed corpora are built in a temporary
# folder, so the repository is never written to. A file fuzz/<Name>Fuzz.dict, where there is one,
# is the target's libFuzzer dictionary (words of its input format). A file fuzz/<Name>Fuzz.options
# holds more libFuzzer flags for the target, one a line ("#" lines skipped), e.g. a -max_len for a
# target that reads only so many bytes of its input: longer inputs would only cost time. A file
# fuzz/<Name>Fuzz.workers holds the number of processes the long mode gives the target (its
# executions shared among them, each starting from the corpus and reading in what the others
# add): a target that builds a whole machine for every input reaches its million sooner so,
# while the quick targets share the other processors. Such targets start first.
#
# Settings (environment):
#   FUZZ_SECONDS   seconds for each target (60)
#   FUZZ_BUDGET    seconds the whole run may take (900): with more targets than the parallel jobs
#                  can run in that time, each one gets a shorter run, never under FUZZ_MIN_SECONDS
#                  (15)
#   FUZZ_RUNS      executions for each target instead of a time (--long: 1000000)
#   FUZZ_TIMEOUT   seconds one input may take before it counts as a hang (10)
#   FUZZ_RSS_MB    memory a target may use (2048)
#   JOBS           targets run at once (the number of processors)
#   FUZZ_ONLY      run only the targets whose names match this extended regular expression
#   FUZZ_TMPDIR    the temporary folder of the corpora and of the targets' own files (/dev/shm
#                  where it can be written and has 2 GB free, else TMPDIR or /tmp): most targets
#                  write each input as a file and read it back, which memory makes cheap
#
# Each target's log, its final figures and anything it found (crash-*, timeout-*, leak-*,
# oom-* files: the input that shows it) stay in BUILD_DIR/fuzz-output/; a summary line per
# target is printed at the end and kept in BUILD_DIR/fuzz-output/summary.txt. A finding is
# replayed with: BUILD_DIR/fuzz-bin/<Name>Fuzz FILE
set -u
shopt -s globstar nullglob

long=0
if [ "${1:-}" = "--long" ]; then
    long=1
    shift
fi
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build-san}"
case "$build" in
/*) ;;
*) build="$root/$build" ;;
esac

testdata="${OVRIX_TESTDATA_DIR:-$root/../shared/testdata}"
seconds="${FUZZ_SECONDS:-60}"
budget="${FUZZ_BUDGET:-900}"
min_seconds="${FUZZ_MIN_SECONDS:-15}"
input_timeout="${FUZZ_TIMEOUT:-10}"
rss_mb="${FUZZ_RSS_MB:-2048}"
jobs="${JOBS:-$(nproc)}"
runs="${FUZZ_RUNS:-}"
if [ "$long" -eq 1 ] && [ -z "$runs" ]; then
    runs=1000000
fi

bin="$build/fuzz-bin"
out="$build/fuzz-output"
tmp="${FUZZ_TMPDIR:-}"
if [ -z "$tmp" ]; then
    tmp="${TMPDIR:-/tmp}"
    # Not a small one (a container's is often 64 MB): the corpora of the image targets grow
    # by megabytes.
    shm_free_kb="$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')"
    if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "${shm_free_kb:-0}" -ge 2097152 ]; then
        tmp=/dev/shm
    fi
fi
work="$(mktemp -d "$tmp/ovrix-fuzz-XXXXXX")"
# The targets' own temporary folders (the test host's base folder, Qt's) go there too, and
# are removed with it.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

targets=()
for source in "$root"/fuzz/*Fuzz.cpp; do
    name="$(basename "$source" .cpp)"
    if [ -n "${FUZZ_ONLY:-}" ] && ! [[ "$name" =~ $FUZZ_ONLY ]]; then
        continue
    fi
    targets+=("$name")
done
if [ "${#targets[@]}" -eq 0 ]; then
    echo "=== Fuzzing: no targets"
    exit 0
fi

# Spread the budget: the targets run in rounds of JOBS at a time.
rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
if [ -z "$runs" ] && [ $((rounds * seconds)) -gt "$budget" ]; then
    seconds=$((budget / rounds))
    if [ "$seconds" -lt "$min_seconds" ]; then
        seconds="$min_seconds"
    fi
fi

# Copies the seeds of one target into its corpus folder; prints how many.
make_corpus() {
    local name="$1" corpus="$2" list="$root/fuzz/$1.seeds" line pattern file count=0
    mkdir -p "$corpus"
    [ -f "$list" ] || { echo 0; return; }
    while IFS= read -r line || [ -n "$line" ]; do
        line="${line%%$'\r'}"
        case "$line" in
        "" | "#"*) continue ;;
        testdata/*) pattern="$testdata/${line#testdata/}" ;;
        /*) pattern="$line" ;;
        *) pattern="$root/$line" ;;
        esac
        # Unquoted on purpose: the line is a glob.
        for file in $pattern; do
            if [ -f "$file" ]; then
                count=$((count + 1))
                cp "$file" "$corpus/seed-$count-$(basename "$file")"
            fi
        done
    done <"$list"
    echo "$count"
}

# The processes the long mode gives a target (1 in the bounded mode).
workers_of() {
    local file="$root/fuzz/$1.workers" line
    if [ -n "$runs" ] && [ -f "$file" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            line="${line%%$'\r'}"
            case "$line" in
            "" | "#"*) ;;
            *[!0-9]*) ;;
            *) [ "$line" -gt 1 ] && [ "$line" -le "$jobs" ] && { echo "$line"; return; } ;;
            esac
        done <"$file"
    fi
    echo 1
}

run_target() {
    local name="$1" exe="$bin/$1" corpus="$work/corpus/$1" log="$out/$1.log" seeds status limit
    local workers started
    workers="$(workers_of "$name")"
    local -a args
    if [ ! -x "$exe" ]; then
        case "$name" in
        # Built only with the Qt host.
        *QtFuzz) echo "$name: skipped: not built (a build without the Qt host)" >"$out/$name.result" ;;
        *) echo "$name: FAILED: not built ($exe)" >"$out/$name.result" ;;
        esac
        return
    fi
    seeds="$(make_corpus "$name" "$corpus")"
    args=(-timeout="$input_timeout" -rss_limit_mb="$rss_mb" -print_final_stats=1
          -artifact_prefix="$out/$name-" -close_fd_mask=1)
    if [ -f "$root/fuzz/$name.dict" ]; then
        args+=(-dict="$root/fuzz/$name.dict")
    fi
    if [ -f "$root/fuzz/$name.options" ]; then
        local option
        while IFS= read -r option || [ -n "$option" ]; do
            option="${option%%$'\r'}"
            case "$option" in
            "" | "#"*) ;;
            *) args+=("$option") ;;
            esac
        done <"$root/fuzz/$name.options"
    fi
    if [ -n "$runs" ] && [ "$workers" -gt 1 ]; then
        # Each worker's log is fuzz-<n>.log in the target's own folder.
        args+=(-runs="$(( (runs + workers - 1) / workers ))" -jobs="$workers" -workers="$workers")
        limit=""
    elif [ -n "$runs" ]; then
        args+=(-runs="$runs")
        limit=""
    else
        args+=(-max_total_time="$seconds")
        # A run that does not stop by itself (an input stuck outside the fuzzer's own watch)
        # is ended from outside.
        limit="timeout --kill-after=30 $((seconds + 300))"
    fi
    mkdir -p "$work/run/$name"
    started="$(date +%s)"
    (cd "$work/run/$name" && $limit "$exe" "${args[@]}" "$corpus" >"$log" 2>&1)
    status=$?
    local execs cov ft rss secs rate
    if [ "$workers" -gt 1 ]; then
        # The workers' executions (each one's log is fuzz-<n>.log, which libFuzzer also copies
        # into the target's log) add up, over the time the target took.
        execs="$(cat "$work/run/$name"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' |
            awk '{ n += $1 } END { if (NR) print n }')"
        secs="$(( $(date +%s) - started ))"
    else
        execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
        secs="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
    fi
    # Executions a second and the time a million would take at that rate, for --long.
    rate="?"
    if [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ]; then
        rate="$((execs / secs))/s, a million in $((1000000 / (execs / secs > 0 ? execs / secs : 1) / 60)) min"
    fi
    rss="$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //')"
    ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | sed 's/ft: //')"
    local verdict="ok"
    if [ "$status" -ne 0 ]; then
        verdict="FAILED (exit $status)"
    fi
    local shared=""
    if [ "$workers" -gt 1 ]; then
        shared=" in $workers processes"
    fi
    echo "$name: $verdict: ${execs:-?} executions$shared ($rate), coverage ${cov:-?}, features ${ft:-?}, peak ${rss:-?} MB," \
        "$seeds seeds" >"$out/$name.result"
}

if [ -n "$runs" ]; then
    echo "=== Fuzzing ${#targets[@]} targets, $runs executions each, $jobs at a time"
else
    echo "=== Fuzzing ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
fi
# The targets with workers of their own first; each target holds as many of the JOBS places
# as it has processes.
ordered=()
for name in "${targets[@]}"; do
    [ "$(workers_of "$name")" -gt 1 ] && ordered+=("$name")
done
for name in "${targets[@]}"; do
    [ "$(workers_of "$name")" -gt 1 ] || ordered+=("$name")
done
declare -A places
running=0
for name in "${ordered[@]}"; do
    need="$(workers_of "$name")"
    while [ "$running" -gt 0 ] && [ $((running + need)) -gt "$jobs" ]; do
        wait -n -p done_pid
        running=$((running - ${places[$done_pid]:-1}))
        unset "places[$done_pid]"
    done
    run_target "$name" &
    places[$!]="$need"
    running=$((running + need))
done
wait

status=0
: >"$out/summary.txt"
for name in "${targets[@]}"; do
    result="$(cat "$out/$name.result" 2>/dev/null || echo "$name: FAILED: no result")"
    echo "$result" >>"$out/summary.txt"
    case "$result" in
    *FAILED*)
        status=1
        echo "=== $name failed; the end of its log ($out/$name.log):"
        tail -n 60 "$out/$name.log" 2>/dev/null
        for finding in "$out/$name-"*; do
            echo "=== Finding: $finding (replay: $bin/$name $finding)"
        done
        ;;
    esac
done
echo "=== Fuzzing results"
cat "$out/summary.txt"
exit "$status"
