#!/usr/bin/env bash
# scripts/idehost as a user runs it from their own folder: relative paths are the
# caller's, stdout carries only what idehost prints, and a failed build shows why.
# usage: scripts_idehost_test.sh CHECKOUT
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "scripts_idehost_test: $*" >&2; exit 1; }

"$root/scripts/idehost" new "LumoListview TaskPanel" --project out >/dev/null
[ -f out/Unit1.pas ] || fail "new --project out did not write ./out/Unit1.pas of the caller"
[ ! -e "$root/out" ] || fail "new --project out wrote into the checkout"

"$root/scripts/idehost" --version --json | python3 -c 'import json, sys; json.load(sys.stdin)' ||
  fail "stdout of scripts/idehost --json is not one JSON document"

status=0
"$root/scripts/setup" --quiet --target no_such_target default 2>err.txt >out.txt || status=$?
((status != 0)) || fail "a failing build exited 0"
[ ! -s out.txt ] || fail "a failing build wrote to stdout"
grep -q "no_such_target" err.txt || fail "a failing build did not show the build's output"
echo "ok"
