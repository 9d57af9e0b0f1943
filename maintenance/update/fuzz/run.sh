#!/bin/sh
# Builds the updater's fuzz targets with clang (libFuzzer, ASan, UBSan) over the updater's and
# the setup utilities' own sources, linking the rest from the regular build in build/, and runs
# one of them on its corpus. Not part of `make test`.
#   maintenance/update/fuzz/run.sh [seconds] [target]   default 300 tracker_answer
#   maintenance/update/fuzz/run.sh build                 builds every target, runs none
# Targets: tracker_answer (the server's answer), update_journal (recovery from a journal).
# Findings land in build-fuzz/findings/<target>/; keep the ones worth keeping in
# corpus-<target>/ and as cases of the tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build="$root/build"
out="$root/build-fuzz"
seconds=${1:-300}
target=${2:-tracker_answer}
mkdir -p "$out/obj-update"

CXX=${CXX:-clang++}
qt=$(pkg-config --cflags Qt6Core)
flags="-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$root $qt"
libs="$build/setup/common/libtvxsetupcommon.a $build/platform/libtvxplatform.a $build/engine/libtvxengine.a $(pkg-config --libs Qt6Core Qt6Network Qt6Gui)"
for t in tracker_answer update_journal; do
  case $t in
    tracker_answer) srcs="$root/maintenance/update/tracker_answer.cpp" ;;
    update_journal) srcs="$root/setup/common/product_work_area.cpp" ;;
  esac
  if [ "$seconds" = build ] || [ "$t" = "$target" ]; then
    objs=""
    for src in $srcs; do
      obj="$out/obj-update/$(basename "$src" .cpp).o"
      $CXX $flags -c "$src" -o "$obj"
      objs="$objs $obj"
    done
    $CXX $flags -fsanitize=fuzzer "$here/${t}_fuzz.cpp" $objs $libs -o "$out/${t}_fuzz"
  fi
done
[ "$seconds" = build ] && exit 0

dict=""
[ -f "$here/$target.dict" ] && dict="-dict=$here/$target.dict"
corpus="$out/corpus/$target"
mkdir -p "$corpus" "$out/findings/$target"
cp -n "$here/corpus-$target"/* "$corpus/" 2>/dev/null || true
# Recovery works on real folders: in memory when the machine offers it.
[ "$target" = update_journal ] && [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
cd "$out/findings/$target"
"$out/${target}_fuzz" "$corpus" $dict -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1
