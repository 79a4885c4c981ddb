#!/usr/bin/env bash
# Checks that a Windows program imports from exactly the DLLs named, so that it
# runs on a Windows with nothing installed (its runtime linked in statically).
#   windows_imports.sh OBJDUMP FILE DLL...
set -euo pipefail
objdump=$1 file=$2
shift 2
imported=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
wanted=$(printf '%s\n' "$@" | sort -f | tr '\n' ' ')
echo "$(basename "$file") imports from: $imported"
if [ "$imported" != "$wanted" ]; then
  echo "expected imports from exactly: $wanted" >&2
  exit 1
fi
