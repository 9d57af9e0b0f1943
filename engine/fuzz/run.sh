#!/bin/sh
# Builds the DXF reader's fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it on the corpus. Not part of `make test`.
#   engine/fuzz/run.sh [seconds]      default 300
# Findings land in build-fuzz/findings/; copy the ones worth keeping to
# engine/tests/data/dxf/regressions/ so the tests read them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build-fuzz"
seconds=${1:-300}
mkdir -p "$out/obj" "$out/findings" "$out/corpus"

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
$CXX $flags -fsanitize=fuzzer "$here/dxf_reader_fuzz.cpp" $objs -o "$out/dxf_reader_fuzz"

cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
cd "$out/findings"
"$out/dxf_reader_fuzz" "$out/corpus" -dict="$here/dxf.dict" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -jobs="${JOBS:-1}" -workers="${JOBS:-1}"
