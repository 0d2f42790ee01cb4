#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-3-Clause
#
# Memory and time of `krevlin demod --scheme iq` on long 16-bit captures (the
# streamed road), beside the library's own demodulator on a record.
#
#   bench/tool_stream.sh [MB ...]     captures of these sizes (default 100 400)
#
# Prints, per capture, the resident set (kB, /usr/bin/time -v) and the time
# per sample of --averages-only and of the CSV written to a file; then the
# library's BM_rfDemod_IQ per sample. Needs the default build (./run test).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/default/tools/krevlin/krevlin
bench=build/default/bench/krevlin_bench
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100 400)
measure() {  # measure LABEL SAMPLES ARGS...
  local label=$1 samples=$2
  shift 2
  /usr/bin/time -v "$tool" "$@" >/dev/null 2>"$dir/time"
  local rss secs
  rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$dir/time")
  secs=$(awk -F': ' '/Elapsed/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$dir/time")
  awk -v l="$label" -v r="$rss" -v s="$secs" -v n="$samples" \
    'BEGIN { printf "  %-16s RSS %7d kB  %6.2f s  %6.2f ns/sample\n", l, r, s, s / n * 1e9 }'
}
for mb in "${sizes[@]}"; do
  head -c $((mb * 1000000)) /dev/urandom >"$dir/capture.bin"
  samples=$((mb * 500000))
  echo "capture of $mb MB ($samples samples)"
  cat "$dir/capture.bin" >/dev/null  # in the page cache, as a capture just written is
  measure "--averages-only" "$samples" demod "$dir/capture.bin" --scheme iq --sample-freq 100 --averages-only
  measure "-o FILE.csv" "$samples" demod "$dir/capture.bin" --scheme iq --sample-freq 100 -o "$dir/out.csv"
  rm -f "$dir/out.csv"
done
if [ -x "$bench" ]; then
  echo "library:"
  "$bench" --benchmark_filter='BM_rfDemod_IQ$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "BM_rfDemod_IQ_(median|mean)"
fi
