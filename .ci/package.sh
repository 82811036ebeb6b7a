#!/usr/bin/env bash
# Packaging check: installs the program with cmake --install into a scratch
# prefix, builds the Debian package with cpack, unpacks it into a scratch
# root, checks its control fields, runs the unpacked binary's --version and
# checks the manual page for warnings.
#
#   bash .ci/package.sh            from the repository root
#
# PKG_BUILD names the build directory (build-pkg). Fails (non-zero) as soon
# as anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
PKG_BUILD=${PKG_BUILD:-build-pkg}
JOBS=${JOBS:-$(nproc)}

say() { printf '\n== %s\n' "$*"; }
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

. .ci/install.sh
ci_install groff=groff-base dpkg-shlibdeps=dpkg-dev file=file cmake=cmake ninja=ninja-build

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

say "release build"
cmake -S . -B "$PKG_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLUPD_TESTS=OFF \
  -DTOLUPD_WERROR=ON >/dev/null
cmake --build "$PKG_BUILD" -j "$JOBS"

say "manual page"
# groff reports warnings on standard error; any output is a failure.
lint=$(groff -man -ww -z tolupd.1 2>&1) || fail "groff failed on tolupd.1: $lint"
[ -z "$lint" ] || fail "manual page warnings: $lint"

say "cmake --install"
cmake --install "$PKG_BUILD" --prefix "$scratch/prefix" >/dev/null
for f in bin/tolupd share/man/man1/tolupd.1; do
  [ -f "$scratch/prefix/$f" ] || fail "cmake --install did not install $f"
done
installed=$(cd "$scratch/prefix" && find . -type f | sort)
[ "$installed" = $'./bin/tolupd\n./share/man/man1/tolupd.1' ] ||
  fail "cmake --install installed other files: $installed"

say "cpack -G DEB"
rm -f "$PKG_BUILD"/tolupd_*.deb
(cd "$PKG_BUILD" && cpack -G DEB >/dev/null)
arch=$(dpkg --print-architecture)
deb="$PKG_BUILD/tolupd_6.01_${arch}.deb"
[ -f "$deb" ] || fail "no package $deb"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tolupd ] || fail "Package: $(field Package)"
[ "$(field Version)" = 6.01 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Description)" == "upgrade TOLVEN configuration files"* ]] ||
  fail "Description: $(field Description)"
# The dependencies come from the binary (dpkg-shlibdeps): the C and C++
# run-time libraries with versions.
depends=$(field Depends)
[[ "$depends" =~ libc6\ \(\>=\ [0-9] ]] || fail "Depends lacks libc6: $depends"
[[ "$depends" =~ libstdc\+\+6\ \(\>=\ [0-9] ]] || fail "Depends lacks libstdc++6: $depends"

say "unpacked package"
dpkg-deb -x "$deb" "$scratch/root"
contents=$(cd "$scratch/root" && find . -type f | sort)
[ "$contents" = $'./usr/bin/tolupd\n./usr/share/man/man1/tolupd.1' ] ||
  fail "package holds other files: $contents"
file "$scratch/root/usr/bin/tolupd" | grep -q 'ELF.*executable' || fail "not an executable"
version=$("$scratch/root/usr/bin/tolupd" --version </dev/null)
echo "$version"
[[ "$version" == "tolupd 6.01 (build "* ]] || fail "--version: $version"
lint=$(groff -man -ww -z "$scratch/root/usr/share/man/man1/tolupd.1" 2>&1) ||
  fail "groff failed on the installed page: $lint"
[ -z "$lint" ] || fail "installed manual page warnings: $lint"

say "package ok: $deb"
