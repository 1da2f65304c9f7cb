#!/bin/sh
# Installs Tandrel from this folder for the user who runs it, where hosts look for a user's
# plug-ins and programs, or removes it again:
#
#   ./install.sh               VST3 into ~/.vst3, LV2 into ~/.lv2, tandrel (the Standalone) and
#                              tandrel-render into ~/.local/bin, a menu entry, its icon and the
#                              man pages into ~/.local/share
#   ./install.sh --uninstall   removes exactly those files again
#
# Needs no root. An earlier copy is replaced as a whole, so nothing of it is left inside the
# bundles.
set -eu

usage() {
    echo "usage: $0 [--uninstall]" >&2
    exit 2
}

mode=install
case $# in
    0) ;;
    1) case "$1" in
           --uninstall) mode=uninstall ;;
           -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
           *) usage ;;
       esac ;;
    *) usage ;;
esac

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || { echo "install.sh: HOME names no folder." >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
data="${XDG_DATA_HOME:-$HOME/.local/share}"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
bin_dir="$HOME/.local/bin"
desktop_file="$data/applications/tandrel.desktop"
icon_file="$data/icons/hicolor/scalable/apps/tandrel.svg"
man_dir="$data/man/man1"

remove_installed() {
    rm -rf "$vst3_dir/Tandrel.vst3" "$lv2_dir/Tandrel.lv2"
    rm -f "$bin_dir/tandrel" "$bin_dir/tandrel-render" "$desktop_file" "$icon_file" \
          "$man_dir/tandrel.1.gz" "$man_dir/tandrel-render.1.gz"
}

if [ "$mode" = uninstall ]; then
    remove_installed
    echo "Tandrel is removed from $vst3_dir, $lv2_dir, $bin_dir and $data."
    exit 0
fi

for part in lib/vst3/Tandrel.vst3 lib/lv2/Tandrel.lv2 bin/tandrel bin/tandrel-render; do
    [ -e "$here/$part" ] || { echo "install.sh: $here/$part is missing; unpack the whole archive." >&2; exit 1; }
done

remove_installed
mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir" "$(dirname "$desktop_file")" "$(dirname "$icon_file")" "$man_dir"
cp -R "$here/lib/vst3/Tandrel.vst3" "$vst3_dir/"
cp -R "$here/lib/lv2/Tandrel.lv2" "$lv2_dir/"
cp "$here/bin/tandrel" "$here/bin/tandrel-render" "$bin_dir/"
cp "$here/share/icons/hicolor/scalable/apps/tandrel.svg" "$icon_file"
for page in "$here"/share/man/man1/*.1.gz; do
    [ -e "$page" ] && cp "$page" "$man_dir/"
done
# The menu starts the program by its full path: ~/.local/bin is not on every session's PATH.
sed "s|^Exec=tandrel\$|Exec=$bin_dir/tandrel|" "$here/share/applications/tandrel.desktop" > "$desktop_file"

cat <<MSG
Tandrel is installed for $(id -un):
  VST3            $vst3_dir/Tandrel.vst3
  LV2             $lv2_dir/Tandrel.lv2
  Standalone      $bin_dir/tandrel (and "Tandrel" in the applications menu)
  tandrel-render  $bin_dir/tandrel-render
Rescan plug-ins in your DAW to find it. Remove it with: $0 --uninstall
MSG
case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "($bin_dir is not on your PATH: start the programs by their full path, or log in again.)" ;;
esac
