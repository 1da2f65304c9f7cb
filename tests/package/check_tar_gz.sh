#!/usr/bin/env bash
# The .tar.gz as a user meets it: unpacked, its install.sh installs Tandrel into a scratch home
# (~/.vst3, ~/.lv2, ~/.local), the installed programs and LV2 bundle work from there, a second
# install replaces the first, and --uninstall removes every file it installed and nothing else.
#
#   check_tar_gz.sh TAR_GZ LV2_URI VERSION
set -euo pipefail

archive="$1"
uri="$2"
version="$3"
status=0
fail() { echo "FAIL: $*"; status=1; }

[[ -f "$archive" ]] || { echo "No archive at $archive (made by the test package_is_made)"; exit 1; }

work="$(mktemp -d "${HOME:-/tmp}/tar-gz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
tar -xzf "$archive" -C "$work"
unpacked="$work/tandrel-$version-linux-x86_64"
installer="$unpacked/install.sh"
[[ -x "$installer" ]] || { echo "No executable install.sh at the archive's top: $(ls "$work")"; exit 1; }

# A fresh user, with a plug-in and a program of someone else's already installed.
export HOME="$work/home"
unset XDG_DATA_HOME
mkdir -p "$HOME/.vst3/Other.vst3" "$HOME/.lv2/other.lv2" "$HOME/.local/bin"
for file in .vst3/Other.vst3/other.so .lv2/other.lv2/manifest.ttl .local/bin/other; do
    echo other > "$HOME/$file"
done
# What is in the home: files, not the folders an install may leave empty.
files_in_home() { (cd "$HOME" && find . ! -type d | sort); }
before=$(files_in_home)

installed=(
    .vst3/Tandrel.vst3/Contents/x86_64-linux/Tandrel.so
    .vst3/Tandrel.vst3/Contents/x86_64-linux/TandrelCore.so
    .lv2/Tandrel.lv2/manifest.ttl
    .lv2/Tandrel.lv2/libTandrelEntry.so
    .local/bin/tandrel
    .local/bin/tandrel-render
    .local/share/applications/tandrel.desktop
    .local/share/icons/hicolor/scalable/apps/tandrel.svg
    .local/share/man/man1/tandrel.1.gz
    .local/share/man/man1/tandrel-render.1.gz
)

for round in first second; do
    "$installer" > "$work/install-$round.log" || { cat "$work/install-$round.log"; fail "the $round install failed"; }
    for file in "${installed[@]}"; do
        [[ -e "$HOME/$file" ]] || fail "the $round install left no ~/$file"
    done
done

[[ "$("$HOME/.local/bin/tandrel-render" --version)" == "tandrel-render $version" ]] || fail "the installed tandrel-render does not run"
grep -qxF "$uri" <<< "$(LV2_PATH="$HOME/.lv2" lv2ls)" || fail "lv2ls does not find $uri in ~/.lv2"
grep -qxF "Exec=$HOME/.local/bin/tandrel" "$HOME/.local/share/applications/tandrel.desktop" \
    || fail "the menu entry does not start the installed Standalone: $(grep Exec= "$HOME/.local/share/applications/tandrel.desktop")"

"$installer" --uninstall > "$work/uninstall.log" || fail "--uninstall failed"
after=$(files_in_home)
if [[ "$after" != "$before" ]]; then
    fail "--uninstall did not leave the home as it was (< before, > after):"
    diff <(echo "$before") <(echo "$after") || true
fi

set +e
"$installer" --no-such-option > /dev/null 2>&1
code=$?
set -e
[[ $code -eq 2 ]] || fail "an unknown option exits with $code, not 2"

[[ $status -eq 0 ]] && echo "The .tar.gz installs for one user and uninstalls cleanly."
exit $status
