#!/bin/sh
# Installs what building and running needs, builds Lumaris (without its
# tests) and starts it. Arguments go to the
# program; without any it starts the full-screen scene (/s).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARIS_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumaris
if [ "$#" -eq 0 ]; then set -- /s; fi
exec ./build/lumaris "$@"
