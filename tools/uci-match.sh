#!/usr/bin/env bash
# Strict-clock UCI match runner (tools/uci-match/README.md). Installs its one
# dependency, chess.js, from package-lock.json on first use.
set -eu
dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/uci-match" && pwd)
if [ ! -f "$dir/node_modules/chess.js/package.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi
exec node "$dir/uci-match.mjs" "$@"
