#!/bin/sh
# Runs every libFuzzer target in turn (ASan + UBSan), each for SECONDS (default 60), on a copy of
# its seed corpus, so a long run of all of them is one command:
#   bench/fuzz.sh 600
# Further arguments name the targets to run, in that order (e.g. bench/fuzz.sh 600 formula csv_import).
# Builds them first in build-fuzz/ with clang. A target that finds a fault ends its run; the
# others still run, the reproducers lie in build-fuzz/findings/ and the script ends with 1.
# One line per target at the end: seconds, executions, corpus size and findings.
set -eu
seconds=${1:-60}
[ $# -gt 0 ] && shift
all="request_handler:corpus_request_handler csv_import:corpus_csv_import plant_files:corpus_plant_files
     frame_decoder:corpus rtf_reader:corpus_rtf cp1252:corpus_cp1252 ini_reader:corpus_ini_reader
     binary_files:corpus_binary_files formula:corpus_formula"
chosen=""
for want in "$@"; do
    found=""
    for pair in $all; do
        [ "${pair%%:*}" = "$want" ] && found=$pair
    done
    [ -n "$found" ] || { echo "Unbekanntes Fuzz-Ziel: $want" >&2; exit 2; }
    chosen="$chosen $found"
done
[ -n "$chosen" ] || chosen=$all
src=$(cd "$(dirname "$0")/.." && pwd)
out="$src/build-fuzz"
command -v clang++ >/dev/null || { echo "clang++ fehlt: die Fuzz-Ziele brauchen clang." >&2; exit 2; }
cmake -S "$src/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
nice cmake --build "$out" -j1 >/dev/null
mkdir -p "$out/findings"
failed=""
summary=""
# The server's targets first: they take outside input from the network and the administrator.
for pair in $chosen; do
    name=${pair%%:*}
    seeds=${pair#*:}
    work="$out/run_$name"
    mkdir -p "$work"
    echo "== fuzz_$name, $seconds s ($(date -u +%H:%M:%S))"
    log="$out/run_$name.log"
    status=0
    start=$(date +%s)
    "$out/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/findings/${name}-" \
        "$work" "$src/fuzz/$seeds" >"$log" 2>&1 || status=$?
    took=$(( $(date +%s) - start ))
    grep -E "^stat::(number_of_executed_units|peak_rss_mb)|ERROR|SUMMARY" "$log" || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=0
    if [ "$status" != 0 ]; then
        echo "fuzz_$name: Fund (Status $status), siehe $log und $out/findings/" >&2
        failed="$failed $name"
        found=1
    fi
    summary="$summary
fuzz_$name: $took s, ${runs:-?} Ausführungen, Korpus $(ls "$work" | wc -l) Dateien, Funde: $found"
done
echo "$summary"
if [ -n "$failed" ]; then
    echo "Funde in:$failed" >&2
    exit 1
fi
