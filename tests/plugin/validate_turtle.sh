#!/usr/bin/env bash
# Checks the instrument bundle's Turtle: sord_validate against the schemas
# of the LV2 vocabularies it uses, and lv2info finds the plugin in the bundle.
# Usage: validate_turtle.sh BUNDLE_DIR
set -euo pipefail
bundle=$1
missing=()
for tool in sord_validate lv2info; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "validate_turtle: ${missing[*]} missing (Debian sordi, lilv-utils)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
vocabularies=/usr/lib/lv2
[ -d "$vocabularies/core.lv2" ] || { echo "validate_turtle: the LV2 vocabularies are not in $vocabularies (Debian lv2-dev)"; exit 1; }
mapfile -t schemas < <(find "$vocabularies" -name '*.ttl' ! -name manifest.ttl)
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1) || { echo "$report"; exit 1; }
# sord_validate may exit 0 after faults: its count must be 0.
grep -q "Found 0 errors" <<<"$report" || { echo "$report"; exit 1; }
info=$(LV2_PATH=$(cd "$(dirname "$bundle")" && pwd) lv2info urn:songplayer:instrument 2>&1)
grep -q "Binary:.*songplayer.so" <<<"$info" || { echo "$info"; exit 1; }
echo "validate_turtle: $(basename "$bundle") is valid"
