#!/usr/bin/env bash
# Installs what is missing, builds and starts the recorder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
exec "${BUILD_DIR:-$ROOT/build}/gui/quorvel" "$@"
