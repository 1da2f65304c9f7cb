#!/usr/bin/env bash
# Makes the .deb and the .tar.gz from the build that ran before, as a user of the build folder
# would: cpack in the build folder. Checks that each package is there afterwards and names it.
#
#   make_packages.sh BUILD_DIR VERSION
set -euo pipefail

build_dir="$1"
version="$2"
packages="$build_dir/packages"

rm -rf "$packages"
cd "$build_dir"
cpack --config "$build_dir/CPackConfig.cmake"

status=0
for made in "tandrel_${version}_amd64.deb" "tandrel-${version}-linux-x86_64.tar.gz"; do
    if [[ -f "$packages/$made" ]]; then
        echo "made $packages/$made"
    else
        echo "cpack made no $made; $packages holds:"; ls -la "$packages" || true
        status=1
    fi
done
exit $status
