#!/usr/bin/env bash
# Builds the Debian package with cpack from the build folder (BUILD_DIR, default build/):
# <build>/package/quorvel_<version>_<arch>.deb. Configures and builds first when needed.
#   --check   then checks the package as CI does: lintian reports no errors, the desktop
#             entry and the AppStream metainfo validate, and the file list is complete.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  "$ROOT/scripts/install-deps.sh"
  "$ROOT/scripts/build.sh" -DQUORVEL_WERROR=ON
fi
cmake --build "$BUILD_DIR" --target quorvel quorvel-cli tavrin_monitor tavrin_reporter quorvel_install_data
rm -f "$BUILD_DIR"/package/quorvel_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb="$(ls "$BUILD_DIR"/package/quorvel_*.deb)"
echo "$deb"
[ "$check" -eq 1 ] || exit 0

fail() { echo "package check: $*" >&2; exit 1; }

# lintian as Debian's archive runs it: errors fail, warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

contents="$(mktemp -d)"
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/quorvel.desktop"
appstreamcli validate --no-net "$contents/usr/share/metainfo/com.tavrin.quorvel.metainfo.xml"

expected=(
  usr/bin/quorvel
  usr/bin/quorvel-cli
  usr/libexec/quorvel/tavrin_monitor
  usr/libexec/quorvel/tavrin_reporter
  "usr/share/quorvel/help/Quorvel Help.htm"
  usr/share/applications/quorvel.desktop
  usr/share/metainfo/com.tavrin.quorvel.metainfo.xml
  usr/share/mime/packages/quorvel.xml
  usr/share/icons/hicolor/scalable/apps/quorvel.svg
  usr/share/icons/hicolor/scalable/mimetypes/application-x-quorvel-recording.svg
  usr/share/man/man1/quorvel.1.gz
  usr/share/man/man1/quorvel-cli.1.gz
  usr/share/bash-completion/completions/quorvel-cli
  usr/share/doc/quorvel/copyright
  usr/share/doc/quorvel/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png"
             "usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-quorvel-recording.png")
done
for path in "${expected[@]}"; do
  [ -f "$contents/$path" ] || fail "missing /$path"
done
for program in usr/bin/quorvel usr/bin/quorvel-cli usr/libexec/quorvel/tavrin_monitor \
               usr/libexec/quorvel/tavrin_reporter; do
  file -b "$contents/$program" | grep -q '^ELF .* executable.*, stripped' || fail "/$program is not a stripped program"
done
# The helpers stay off the PATH; dependencies come from the binaries.
[ ! -e "$contents/usr/bin/tavrin_monitor" ] || fail "tavrin_monitor in /usr/bin"
dpkg-deb -f "$deb" Depends | grep -q 'libqt5widgets5' || fail "Depends lacks the Qt libraries"
echo "package check passed"
