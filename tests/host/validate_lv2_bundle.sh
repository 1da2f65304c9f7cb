#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's LV2 tools: Turtle syntax (sordi), the LV2
# schemas (sord_validate) and discovery (lv2ls, lv2info). These tools exit 0 on many
# failures, so their output is what is checked. Outputs are searched as here-strings, not
# through a pipe: grep -q leaves at the first match, and under pipefail the writer's broken
# pipe would fail a check that matched.
set -euo pipefail

bundle="$1"
uri="$2"
status=0

for ttl in "$bundle"/*.ttl; do
    if ! sordi "file://$ttl" > /dev/null 2> /tmp/tandrel-sordi.$$; then
        echo "sordi rejects $ttl:"; cat /tmp/tandrel-sordi.$$; status=1
    elif [ -s /tmp/tandrel-sordi.$$ ]; then
        echo "sordi complains about $ttl:"; cat /tmp/tandrel-sordi.$$; status=1
    fi
done
rm -f /tmp/tandrel-sordi.$$

schemas=$(find /usr/lib/lv2 -name '*.ttl' | sort)
report=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 || true)
if grep -qE '^(error|warning)' <<< "$report"; then
    echo "sord_validate reports problems:"; echo "$report"; status=1
fi

parent=$(dirname "$bundle")
listed=$(LV2_PATH="$parent" lv2ls)
if ! grep -qxF "$uri" <<< "$listed"; then
    echo "lv2ls does not list $uri"; status=1
fi

info=$(LV2_PATH="$parent" lv2info "$uri" 2>&1 || true)
for expected in "Name:              Tandrel" "Tandrel Default" "Blue Ghost Parade"; do
    if ! grep -qF "$expected" <<< "$info"; then
        echo "lv2info lacks '$expected':"; echo "$info"; status=1
    fi
done

# The class hosts file it under: its label comes from the LV2 core bundle, which the
# system's LV2 folder holds.
info=$(LV2_PATH="$parent:/usr/lib/lv2" lv2info "$uri" 2>&1 || true)
if ! grep -qE "^\s*Class: +Utility Plugin$" <<< "$info"; then
    echo "lv2info does not show the class Utility Plugin:"; echo "$info"; status=1
fi

# The project's homepage and licence, as triples of the plug-in.
triples=$(sordi "file://$bundle/dsp.ttl" 2>/dev/null || true)
for property in homepage license; do
    if ! grep -qE "^<$uri> <http://usefulinc.com/ns/doap#$property> <https?://[^>]+> \.$" <<< "$triples"; then
        echo "dsp.ttl names no doap:$property of <$uri>"; status=1
    fi
done

[ $status -eq 0 ] && echo "LV2 bundle $bundle validates."
exit $status
