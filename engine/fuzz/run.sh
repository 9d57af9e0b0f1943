#!/bin/sh
# Builds the engine's fuzz targets with clang (libFuzzer, ASan, UBSan) and
# runs one of them on its corpus. Not part of `make test`.
#   engine/fuzz/run.sh [seconds] [target]   default 300 dxf_reader
#   engine/fuzz/run.sh build                 builds every target, runs none
# Targets: dxf_reader, table_load, palmdb, language. Findings land in
# build-fuzz/findings/<target>/; copy the ones worth keeping to the
# regression folder the engine's tests read for that input.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build-fuzz"
seconds=${1:-300}
target=${2:-dxf_reader}
mkdir -p "$out/obj"

CXX=${CXX:-clang++}
flags="-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$root"
objs=""
for src in $(find "$root/engine" -name '*.cpp' -not -path '*/tests/*' -not -path '*/ui/*' -not -path '*/fuzz/*' | sort); do
  obj="$out/obj/$(echo "${src#$root/}" | tr '/' '_').o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/engine" -name '*.h' -newer "$obj" | head -1)" ]; then
    $CXX $flags -c "$src" -o "$obj"
  fi
  objs="$objs $obj"
done
for t in dxf_reader table_load palmdb language; do
  if [ "$seconds" = build ] || [ "$t" = "$target" ]; then
    $CXX $flags -fsanitize=fuzzer "$here/${t}_fuzz.cpp" $objs -o "$out/${t}_fuzz"
  fi
done
[ "$seconds" = build ] && exit 0

dict=""
[ -f "$here/$target.dict" ] && dict="-dict=$here/$target.dict"
[ "$target" = dxf_reader ] && dict="-dict=$here/dxf.dict"
corpus="$out/corpus/$target"
mkdir -p "$corpus" "$out/findings/$target"
if [ "$target" = dxf_reader ]; then
  cp -n "$here"/corpus/* "$corpus/" 2>/dev/null || true
else
  cp -n "$here/corpus-$target"/* "$corpus/" 2>/dev/null || true
fi
cd "$out/findings/$target"
"$out/${target}_fuzz" "$corpus" $dict -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -jobs="${JOBS:-1}" -workers="${JOBS:-1}"
