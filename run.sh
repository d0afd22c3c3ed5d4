#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tavrin.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tavrin_install_packages

build=${TAVRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The program and the compressed documents: all that the README's package
# commands need.
cmake --build "$build" --target tavrin tavrin_docs
exec "$build/bin/tavrin"
