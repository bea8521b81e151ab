#!/usr/bin/env bash
# Builds the JSON reader fuzz target with clang's libFuzzer, ASan and UBSan. Not part of the normal build or tests.
#   tools/fuzz/build.sh [output-dir]          (default: build-fuzz)
# tools/fuzz/run.sh makes a bounded run that leaves the committed seed corpus unchanged.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$root/tools/fuzz/json_fuzz.cpp" \
  "$root/engine/net/JsonReader.cpp" "$root/engine/net/JsonWriter.cpp" "$root/engine/text/Text.cpp" \
  -lfmt -o "$out/json_fuzz"
echo "built $out/json_fuzz"
