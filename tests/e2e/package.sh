#!/bin/sh
# The Debian package as Debian builds it: dpkg-buildpackage from a copy of the
# source, lintian --pedantic with nothing to say, then installed with dpkg,
# its files where the desktops look for them, the daemon's test passed
# against the installed display mode, and purged again leaving nothing
# behind. Needs root to install (exit 77, a skip, otherwise).
set -eu
source=$1
tests=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "package.sh: not root, so the package cannot be installed here"
    exit 77
fi
if dpkg-query -W -f='${Status}' lumaris 2>/dev/null | grep -q "install ok installed"; then
    echo "package.sh: lumaris is installed on this machine already; not replacing it"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && dpkg -P lumaris >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# The source as it is checked in (with its uncommitted changes), none of the
# build folders beside it.
mkdir "$work/lumaris"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf -) | tar -xf - -C "$work/lumaris"
(cd "$work/lumaris" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || {
    tail -40 "$work/build.log"; echo "package.sh: dpkg-buildpackage failed"; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/lumaris_2.01_$arch.deb
[ -e "$work/lumaris-dbgsym_2.01_$arch.deb" ] || { echo "package.sh: no -dbgsym package"; exit 1; }
echo "made $(basename "$deb")"

# Every tag lintian knows, pedantic ones included; any of them fails.
tags=$(lintian --pedantic --info --display-experimental "$work"/lumaris_2.01_"$arch".changes 2>/dev/null || true)
if [ -n "$tags" ]; then
    echo "$tags"
    echo "package.sh: lintian has something to say"
    exit 1
fi
echo "lintian: clean"

# Debian's hardening: stack protector, fortified functions, full RELRO.
dpkg-deb -x "$deb" "$work/root"
binary=$work/root/usr/bin/lumaris
file "$binary" | grep -q 'stripped' && ! file "$binary" | grep -q 'not stripped' || { echo "package.sh: not stripped"; exit 1; }
readelf -W -d "$binary" | grep -q 'BIND_NOW' || { echo "package.sh: not linked with -z now"; exit 1; }
readelf -W --dyn-syms "$binary" | grep -q '__stack_chk_fail' || { echo "package.sh: no stack protector"; exit 1; }
readelf -W --dyn-syms "$binary" | grep -q '_chk@' || { echo "package.sh: no fortified calls"; exit 1; }

dpkg -i "$deb" >/dev/null
installed=yes
for f in /usr/bin/lumaris /usr/libexec/xscreensaver/lumaris /usr/share/xscreensaver/config/lumaris.xml \
    /usr/share/applications/lumaris.desktop /usr/share/applications/screensavers/lumaris.desktop \
    /usr/share/man/man1/lumaris.1.gz /usr/share/lumaris/lumzreadme.txt /usr/share/doc/lumaris/copyright \
    /usr/share/doc/lumaris/changelog.gz /etc/pam.d/lumaris /etc/xdg/autostart/lumaris-idle.desktop \
    /usr/lib/systemd/user/lumaris-idle.service; do
    [ -e "$f" ] || { echo "package.sh: the package does not install $f"; exit 1; }
done
grep -q 'common-account' /etc/pam.d/lumaris || { echo "package.sh: the PAM service checks no account"; exit 1; }
/usr/bin/lumaris --help | grep -q -- "--idle"
# The idle starter stays off until a user turns it on.
if [ -e /etc/systemd/user/graphical-session.target.wants/lumaris-idle.service ]; then
    echo "package.sh: installing turned the idle starter on for every user"; exit 1
fi
# What the package declares it takes is what its files take (the display
# mode's link is not a second copy).
declared=$(dpkg-query -W -f='${Installed-Size}' lumaris)
actual=$(du -sk "$work/root/usr" "$work/root/etc" | awk '{s += $1} END {print s}')
[ "$declared" -le $((actual + 8)) ] || { echo "package.sh: Installed-Size $declared KiB, files $actual KiB"; exit 1; }

LUMARIS_BINARY=/usr/libexec/xscreensaver/lumaris GTEST_FILTER='Daemon.RunsTheMode*' \
    "$here/as-test-user.sh" "$here/with-xvfb.sh" "$tests"

files=$(dpkg-query -L lumaris)
dpkg -P lumaris >/dev/null
installed=""
for f in $files; do
    if [ -f "$f" ] || [ -L "$f" ]; then echo "package.sh: $f is left after purging"; exit 1; fi
done
echo "package: built, lint-clean, installed, ran, purged"
