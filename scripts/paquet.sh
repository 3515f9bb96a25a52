#!/usr/bin/env bash
# Builds the Debian package the Debian way, checks it with lintian, installs it, tests the
# installed program on the test LAN, then removes it, leaving the machine as it was.
# Needs root (it installs a package, and the LAN test makes network namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: it installs a package and needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' bavardin 2>/dev/null | grep -q installed; then
  echo "a bavardin package is installed already: remove it first (dpkg --purge bavardin)" >&2
  exit 1
fi

# The build runs on a copy of the tracked files, so the working tree stays clean.
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
mkdir "$travail/bavardin"
git ls-files -z | xargs -0 cp --parents -t "$travail/bavardin"
echo "== package build"
(cd "$travail/bavardin" && dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$travail/construction.log" 2>&1) || {
  tail -n 80 "$travail/construction.log"
  exit 1
}
paquet=$(ls "$travail"/bavardin_*.deb)
echo "$(basename "$paquet"): $(du -k "$paquet" | cut -f1) KiB"
dpkg-deb --contents "$paquet" | awk '{print $6}'

echo "== lintian"
lintian --fail-on error --display-info "$paquet"

echo "== install, test, remove"
trap 'dpkg --purge bavardin >/dev/null 2>&1 || true; rm -rf "$travail"' EXIT
dpkg -i "$paquet" >/dev/null
getcap /usr/bin/Bavardin | grep -q cap_net_bind_service
desktop-file-validate /usr/share/applications/fr.quidam.Bavardin.desktop
appstreamcli validate --no-net /usr/share/metainfo/fr.quidam.Bavardin.metainfo.xml
for page in Bavardin BavardinQuit BavardinReg; do
  test -f "/usr/share/man/man1/$page.1.gz"
done
/usr/bin/python3 tests/paquet/test_paquet.py
dpkg --purge bavardin >/dev/null
for f in /usr/bin/Bavardin /usr/bin/BavardinQuit /usr/bin/BavardinReg /usr/bin/BavardinMAJ /usr/share/bavardin \
         /usr/share/applications/fr.quidam.Bavardin.desktop /usr/share/metainfo/fr.quidam.Bavardin.metainfo.xml; do
  if [ -e "$f" ]; then
    echo "$f is still there after the package was removed" >&2
    exit 1
  fi
done
echo "package: built, checked, installed, tested and removed"
