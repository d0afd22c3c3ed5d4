#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   TAVRIN_BUILD_DIR   build folder (default: build)
#   TAVRIN_CMAKE_ARGS  extra arguments for cmake's configure step
#   TAVRIN_CTEST_ARGS  extra arguments for ctest
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tavrin_install_packages

build=${TAVRIN_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TAVRIN_CMAKE_ARGS:-}
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-30000}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d /tmp/tavrin-runtime.XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
fi
# The installed-layout check (label "install", about 20 s under Xvfb) runs in
# .ci/run only.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE install ${TAVRIN_CTEST_ARGS:-}
