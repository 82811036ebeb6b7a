#!/usr/bin/env bash
# Packaging check: installs the program with cmake --install into a scratch
# prefix (stripped), builds the Debian package with cpack, runs lintian on it
# (no error, no warning, no hardening tag), unpacks it into a scratch root,
# checks its control fields and the binary's hardening, runs the unpacked
# binary's --version, loads its bash completion and checks the manual page
# for warnings.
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
ci_install groff=groff-base dpkg-shlibdeps=dpkg-dev file=file cmake=cmake ninja=ninja-build \
  lintian=lintian readelf=binutils libncurses-dev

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
files=$'./bin/tolupd\n./share/bash-completion/completions/tolupd\n./share/doc/tolupd/changelog.gz\n./share/doc/tolupd/copyright\n./share/man/man1/tolupd.1.gz'
installed=$(cd "$scratch/prefix" && find . -type f | sort)
[ "$installed" = "$files" ] || fail "cmake --install installed other files: $installed"
kind=$(file "$scratch/prefix/bin/tolupd")
[[ "$kind" == *", stripped"* ]] || fail "cmake --install installed an unstripped binary: $kind"

say "cpack -G DEB"
rm -f "$PKG_BUILD"/tolupd_*.deb
(cd "$PKG_BUILD" && cpack -G DEB >/dev/null)
arch=$(dpkg --print-architecture)
deb="$PKG_BUILD/tolupd_6.01_${arch}.deb"
[ -f "$deb" ] || fail "no package $deb"
dpkg-deb --info "$deb"

say "lintian"
# No error and no warning. The hardening tags are only informational, so
# PIE, RELRO and BIND_NOW are looked for by name; hardening-no-fortify-
# functions only means that no call had a buffer of a size the compiler
# knows (the flag itself is checked in the compile commands below).
report=$(lintian --tag-display-limit 0 -I "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -E '^(E|W): |hardening-no-(pie|relro|bindnow)|unstripped' <<<"$report"; then
  fail "lintian reports the lines above"
fi
commands=$(grep -c '"command"' "$PKG_BUILD/compile_commands.json")
hardened=$(grep '"command"' "$PKG_BUILD/compile_commands.json" |
  grep -c -- '-fstack-protector-strong.*-D_FORTIFY_SOURCE=2')
[ "$commands" -gt 0 ] && [ "$hardened" = "$commands" ] ||
  fail "$hardened of $commands compile commands have the stack protector and _FORTIFY_SOURCE"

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
contents=$(cd "$scratch/root/usr" && find . -type f | sort)
[ "$contents" = "$files" ] || fail "package holds other files: $contents"
bin="$scratch/root/usr/bin/tolupd"
# (Each output whole in a variable first: grep -q would end the pipe early.)
kind=$(file "$bin")
[[ "$kind" =~ ELF.*pie\ executable.*,\ stripped ]] || fail "not a stripped PIE: $kind"
segments=$(readelf -lW "$bin")
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
dynamic=$(readelf -dW "$bin")
grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "not linked with -z now"
symbols=$(readelf --dyn-syms -W "$bin")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
version=$("$scratch/root/usr/bin/tolupd" --version </dev/null)
echo "$version"
[[ "$version" == "tolupd 6.01 (build "* ]] || fail "--version: $version"
# The completion loads in bash and offers the options.
offered=$(bash -c '. "$1"; COMP_WORDS=(tolupd --con); COMP_CWORD=1; _tolupd; echo "${COMPREPLY[*]}"' \
  _ "$scratch/root/usr/share/bash-completion/completions/tolupd")
[ "$offered" = "--convert" ] || fail "the bash completion offers '$offered' for --con"
lint=$(zcat "$scratch/root/usr/share/man/man1/tolupd.1.gz" | groff -man -ww -z 2>&1) ||
  fail "groff failed on the installed page: $lint"
[ -z "$lint" ] || fail "installed manual page warnings: $lint"

say "package ok: $deb"
