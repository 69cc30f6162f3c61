#!/bin/bash
# ovrix-bench machine --text on graphics machines, end to end: each machine of the table
# boots its real ROMs from the test data in a program folder of the project's configuration
# files, and the text the runner prints (the picture matched against the machine's own
# font) must hold the line given. Exit 77 (skipped) without the test data.
#
#   ScreenTextTest.sh BENCH DATA_DIR TESTDATA_DIR
set -u
bench="$1" data="$2" testdata="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/ovrix-bench-text-XXXXXX")"
trap 'rm -rf "$work"' EXIT
(cd "$data" && find . -name '*.conf' -exec cp --parents {} "$work/" \;)
# The Korvet's mapping table is written by the build, beside the runner.
map="$(dirname "$bench")/korvet/korvet_map.bin"
[ -f "$map" ] && cp "$map" "$work/korvet/"

# option word | seconds | keys | program (a test-data path, run by --file) |
#     ROM files (test-data paths, put under the same names) | a line of the screen
cases=(
    "spec|2|||special/monitor2_1.rom special/monitor2_2.rom special/monitor2_3.rom| PROGRAM ?"
    "specmx|2|||specimx/specimx.rom|V3.1/????:"
    "sp580|2|||special/sp580.rom|                         DDT.SP580"
    "zx48|3|||zx/48.rom|? 1982 Sinclair Research Ltd"
    "zx128|3|||zx/128-0.rom zx/128-1.rom|       ?128 BASIC   ?"
    "pk8000|5|||pk8000/hobby.rom| 46873 Bytes free"
    "lvov|5|\\n||lviv/lviv.bin|   BASIC 2.0  pK-01 'lxBIB'"
    "orion|3|||orion128/m2.rom orion128/romdisk1.rom|??51664/C9D0H  ?      0/0000H ????    0/0000H  ?      0/0000H ??"
    "vector|6|{WAIT 2000}PRINT 7*6\\n|vector06c/bas261.rom|vector06c/boot32k.bin| 42"
    # The Korvet answers from its text layer, not from the picture.
    "korvet|20|||korvet/korvet20.rom korvet/korvet2.fnt|Бейсик КОРВЕТ в.2.0"
)
status=0
for row in "${cases[@]}"; do
    IFS='|' read -r option seconds keys program roms expected <<<"$row"
    for rom in $roms; do
        if [ ! -f "$testdata/$rom" ]; then
            echo "skipped: $testdata/$rom not found"
            exit 77
        fi
        mkdir -p "$work/$(dirname "$rom")"
        cp "$testdata/$rom" "$work/$rom"
    done
    if [ -n "$program" ] && [ ! -f "$testdata/$program" ]; then
        echo "skipped: $testdata/$program not found"
        exit 77
    fi
    args=(machine --data "$work/" --platform "$option" --seconds "$seconds" --text)
    [ -n "$keys" ] && args+=(--keys "$keys")
    [ -n "$program" ] && args+=(--file "$testdata/$program")
    out="$("$bench" "${args[@]}" 2>&1)"
    if printf '%s\n' "$out" | grep -qxF -- "$expected"; then
        echo "ok: $option"
    else
        echo "FAILED: $option: no line \"$expected\" in:"
        printf '%s\n' "$out"
        status=1
    fi
done
exit "$status"
