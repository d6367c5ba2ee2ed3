#!/usr/bin/env bash
# Builds Frostel and runs the snowfall.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
echo "Built the native and Windows targets into build/native and build/windows."
echo "The snowfall itself is not drawn yet: this build has the core libraries and their tests."
