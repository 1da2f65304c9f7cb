#!/usr/bin/env bash
# The .deb as Debian and a user meet it: its file list, its control fields, lintian, and its
# contents unpacked into a scratch root and run from there (lv2ls finds the LV2, both plug-ins
# load in our own JUCE host, tandrel-render renders, its man page holds every option of --help).
#
#   check_deb.sh DEB EXPECTED_FILES HOST_TESTS LV2_URI VERSION
set -euo pipefail

deb="$1"
expected_files="$2"
host_tests="$3"
uri="$4"
version="$5"
status=0
fail() { echo "FAIL: $*"; status=1; }

[[ -f "$deb" ]] || { echo "No package at $deb (made by the test package_is_made)"; exit 1; }

# The files it installs (directories left out), exactly.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort)
if ! difference=$(diff <(sort "$expected_files") <(echo "$listed")); then
    fail "the package's files differ from $expected_files (< expected, > packaged):"
    echo "$difference"
fi

# Its control fields; the dependencies come from the binaries (dpkg-shlibdeps).
for field in "Package: tandrel" "Version: $version" "Architecture: amd64" "Section: sound"; do
    grep -qxF "$field" <<< "$(dpkg-deb -f "$deb" Package Version Architecture Section)" || fail "no '$field' in the control file"
done
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(tr ',' '\n' <<< "$depends" | awk '{ print $1 }')
for library in libc6 libstdc++6 libcurl3-gnutls libfreetype6 libsoxr0 libflac12 libx11-6; do
    grep -qxF "$library" <<< "$depended_on" || fail "Depends lacks $library: $depends"
done

# Debian's own checker: no errors. (Its warnings are printed for the reader.)
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "lintian:"; echo "${report:-(nothing to report)}"
if grep -q '^E:' <<< "$report"; then
    fail "lintian reports errors"
fi

# Unpacked into a scratch root inside the test's home, and run from there.
root="$(mktemp -d "${HOME:-/tmp}/deb-root.XXXXXX")"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

lv2_dir="$root/usr/lib/lv2"
grep -qxF "$uri" <<< "$(LV2_PATH="$lv2_dir" lv2ls)" || fail "lv2ls does not find $uri in $lv2_dir"
bundle_line=$(LV2_PATH="$lv2_dir" lv2info "$uri" 2>&1 | grep -E '^\s*Bundle:' || true)
grep -qF "file://$lv2_dir/Tandrel.lv2/" <<< "$bundle_line" || fail "lv2info names another bundle: $bundle_line"

if ! TANDREL_HOSTED_VST3_BUNDLE="$root/usr/lib/vst3/Tandrel.vst3" TANDREL_HOSTED_LV2_BUNDLE="$lv2_dir/Tandrel.lv2" \
        "$host_tests" --gtest_filter='BuiltBinaries/HostedPlugin.*' --gtest_brief=1; then
    fail "the packaged plug-ins do not load in the JUCE host"
fi

render="$root/usr/bin/tandrel-render"
[[ "$("$render" --version)" == "tandrel-render $version" ]] || fail "tandrel-render --version says '$("$render" --version)'"
if "$render" --tempo 120 --bars 1 --quiet "$root/click.wav"; then
    [[ $(stat -c %s "$root/click.wav") -gt 44 ]] || fail "the packaged tandrel-render wrote an empty file"
else
    fail "the packaged tandrel-render failed to render"
fi
[[ -x "$root/usr/bin/tandrel" ]] || fail "no Standalone at /usr/bin/tandrel"

# The man page is made from --help: every long option --help names is in it.
page=$(zcat "$root/usr/share/man/man1/tandrel-render.1.gz" | sed 's/\\-/-/g')
for option in $("$render" --help | grep -oE -- '--[a-z][a-z0-9-]+' | sort -u); do
    grep -qF -- "$option" <<< "$page" || fail "the man page lacks $option"
done

[[ $status -eq 0 ]] && echo "The .deb installs what it should, and its plug-ins and programs run."
exit $status
