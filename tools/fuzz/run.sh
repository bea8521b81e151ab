#!/usr/bin/env bash
# A bounded fuzz run of the JSON reader: builds the target, then fuzzes for SECONDS (default 60) starting from the
# committed seeds. New inputs go to a scratch folder, so the committed corpus stays as it is.
#   tools/fuzz/run.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="$root/build-fuzz"
"$root/tools/fuzz/build.sh" "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$out/json_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 "$scratch" "$root/tools/fuzz/corpus"
