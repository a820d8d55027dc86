#!/usr/bin/env bash
# Runs the Windows tool under wine, where no camera exists, with Enter typed once, and
# checks its whole output (Windows line ends) and its exit status.
set -euo pipefail
tool=$1
status=0
output=$(printf '\n' | wine "$tool" | od -c) || status=$?
expected=$(printf 'No compatible devices were found. Press Enter to exit.\r\n' | od -c)
if [ "$output" != "$expected" ]; then
    printf 'FAIL: output differs\nexpected:\n%s\ngot:\n%s\n' "$expected" "$output"
    exit 1
fi
[ "$status" = 0 ] || { echo "FAIL: exit status $status, expected 0"; exit 1; }
echo "PASS: no devices under wine"
