#!/usr/bin/env bash
# The VST3 bundle's shared object loads where no X library is installed: neither it nor any library it needs names
# one. (A plug-in never opens a display of its own; the framework loads the X library at run time where it needs it.)
set -u
so="$1"
needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "no needed libraries read from $so"; exit 1; }
echo "needed by $(basename "$so"): $(echo $needed)"
# Everything the loader would load with it, as it resolves them here.
loaded=$(ldd "$so" | awk '{print $1}')
x_libraries=$(printf '%s\n%s\n' "$needed" "$loaded" | grep -E '^(libX|libxcb)' | sort -u)
if [ -n "$x_libraries" ]; then
  echo "the bundle needs an X library to load: $(echo $x_libraries)"
  exit 1
fi
