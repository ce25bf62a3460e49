#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a scratch DESTDIR under
# /usr and checks the result.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >/dev/null
usr=$scratch/root/usr
for file in bin/velnora bin/velnora-pack bin/velnora-script \
            share/man/man6/velnora.6 share/man/man1/velnora-pack.1 share/man/man1/velnora-script.1 \
            share/applications/velnora.desktop share/mime/packages/velnora.xml \
            share/icons/hicolor/scalable/apps/velnora.svg \
            share/doc/velnora/README.md share/doc/velnora/copyright \
            share/doc/velnora/examples/demo/main.iet share/doc/velnora/examples/demo/system.ini; do
  [ -e "$usr/$file" ] || fail "missing $file"
done
for program in velnora velnora-pack velnora-script; do
  [ -x "$usr/bin/$program" ] || fail "$program is not executable"
done

# groff's warnings are the manual pages' mistakes
if command -v groff >/dev/null; then
  for page in "$usr"/share/man/man*/*; do
    warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff fails on $page"
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
fi
grep -q '^Exec=velnora %f$' "$usr/share/applications/velnora.desktop" || fail "the desktop entry does not open a game"
grep -q 'glob pattern="\*\.pfs"' "$usr/share/mime/packages/velnora.xml" || fail "no .pfs archive type"

# the installed program plays the installed demo, named as its first argument,
# from another folder; its saves go to the scratch data folder
cd "$scratch"
"$usr/bin/velnora" --version | grep -q '^velnora [0-9]' || fail "--version"
XDG_DATA_HOME=$scratch/data "$usr/bin/velnora" --headless --frames=120 --dump-vars=vars.txt \
  "$usr/share/doc/velnora/examples/demo" >run.txt 2>&1 || { cat run.txt; fail "the demo does not run"; }
grep -q "\"s.datapath\": \"$usr/share/doc/velnora/examples/demo\"" vars.txt || { cat vars.txt; fail "the demo was not the game"; }
echo "install test: ok"
