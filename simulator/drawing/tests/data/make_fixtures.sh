#!/bin/sh
# Makes the handheld tables of the simulator's tests from the engine's table
# drawings (run once from the worktree root after a build; outputs are committed).
set -e
out=simulator/drawing/tests/data
build/bench/tvx-convert --out "$out" engine/tests/data/table/mixed.dxf \
  engine/tests/data/table/blocks.dxf
