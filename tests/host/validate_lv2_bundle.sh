#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's LV2 tools: Turtle syntax (sordi), the LV2
# schemas (sord_validate) and discovery (lv2ls, lv2info). These tools exit 0 on many
# failures, so their output is what is checked.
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
if echo "$report" | grep -qE '^(error|warning)'; then
    echo "sord_validate reports problems:"; echo "$report"; status=1
fi

parent=$(dirname "$bundle")
if ! LV2_PATH="$parent" lv2ls | grep -qxF "$uri"; then
    echo "lv2ls does not list $uri"; status=1
fi

info=$(LV2_PATH="$parent" lv2info "$uri" 2>&1 || true)
for expected in "Name:              Tandrel" "Tandrel Default" "Blue Ghost Parade"; do
    if ! echo "$info" | grep -qF "$expected"; then
        echo "lv2info lacks '$expected':"; echo "$info"; status=1
    fi
done

[ $status -eq 0 ] && echo "LV2 bundle $bundle validates."
exit $status
