#!/usr/bin/env bash
# Runs inside the lab that scripts/demo.sh made: lists the simulated devices,
# saves a sample configuration to one of them with the wizard's own save
# workflow, and lists them again to show where it went.
set -euo pipefail
build=$1
shift
"$build/tests/zvdemo-devices" "$@"
echo
"$build/tests/zvdemo-save" 00:40:9D:11:22:33 10.1.0.60
echo
"$build/tests/zvdemo-devices" --search-ms 4000
