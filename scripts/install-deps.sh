#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test Bavardin.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
paquets=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-multimedia-dev qt6-qpa-plugins
  libgl-dev libsqlite3-dev libgmime-3.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  python3 iproute2 util-linux mount procps libcap2-bin shared-mime-info dbus-daemon unrtf
  fonts-dejavu-core xdg-utils desktop-file-utils
  dovecot-core dovecot-pop3d openssl ca-certificates
  xvfb xauth picom openbox trayer x11-utils x11-apps python3-dbusmock
  debhelper dpkg-dev lintian appstream
)
# Nothing to fetch when every package is there already (also works without a network).
if dpkg-query -W -f='${Status}\n' "${paquets[@]}" 2>/dev/null | grep -c '^install ok installed$' |
   grep -qx "${#paquets[@]}"; then
  exit 0
fi
# The tests start their own Dovecot: the packaged service must not start while installing, nor
# at the next boot when this script is what brought it.
dovecot_avant=$(dpkg-query -W -f='${Status}' dovecot-core 2>/dev/null || true)
politique=/usr/sbin/policy-rc.d
if [ ! -e "$politique" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$politique" >/dev/null
  $SUDO chmod 755 "$politique"
  trap '$SUDO rm -f "$politique"' EXIT
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${paquets[@]}" >/dev/null
if [ "$dovecot_avant" != "install ok installed" ] && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
fi
