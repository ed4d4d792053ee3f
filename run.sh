#!/usr/bin/env bash
# Sets up the machine, builds TAROLOG and starts the workstation.
set -euo pipefail
cd "$(dirname "$0")"
# Lets a fresh clone reuse compiler results from an earlier build in another folder.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/bin/tarolog ]; then
  exec build/bin/tarolog "$@"
else
  echo "Gebaut. Die Arbeitsstation (build/bin/tarolog) ist noch nicht Teil dieses Stands."
fi
