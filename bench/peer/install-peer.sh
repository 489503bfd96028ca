#!/usr/bin/env bash
# Installs the peer recorder that bench/peer/run-peer.sh compares against (Debian's ola:
# olad and ola_recorder). Only that benchmark needs it, so it stays out of
# scripts/install-deps.sh. Idempotent: does nothing when every package is installed.
set -euo pipefail

PACKAGES=(
  ola
  iproute2 procps
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
# The package's service is not wanted: the benchmark starts its own daemons in namespaces.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
