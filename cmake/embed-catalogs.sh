#!/bin/sh
# Writes a C++ source that holds compiled .mo images as byte arrays:
#   embed-catalogs.sh OUTPUT SYMBOL ENTRY...
# SYMBOL is a C identifier; each ENTRY is language|area|mo-path|host, where
# host is "true" for a language's host renderings and "false" otherwise.
# od and sed stream the images to the file in a blink, where CMake's own
# string operations took a minute over the catalogs of ten languages. The
# output is replaced only when it changes, so nothing rebuilds for nothing.
set -eu
out="$1"
symbol="$2"
shift 2
tmp="$out.tmp"
{
  printf '// Generated from the .po catalogs; do not edit.\n#include "Support/CatalogData.h"\n\nnamespace {\n'
  index=0
  for entry in "$@"; do
    path=$(printf '%s\n' "$entry" | cut -d'|' -f3)
    # A string literal of escapes, not a list of numbers: compilers read a
    # literal of megabytes in a moment, where a brace list of the same bytes
    # kept one core busy for minutes. The literal's closing NUL is never read:
    # each table entry carries its image's own size.
    printf 'const unsigned char image%d[] =\n' "$index"
    od -An -v -tx1 "$path" | sed -e 's/ \([0-9a-f][0-9a-f]\)/\\x\1/g' -e 's/^/"/' -e 's/$/"/'
    printf '"";\n'
    index=$((index + 1))
  done
  printf 'const Support::CatalogData table[] = {\n'
  index=0
  for entry in "$@"; do
    language=$(printf '%s\n' "$entry" | cut -d'|' -f1)
    area=$(printf '%s\n' "$entry" | cut -d'|' -f2)
    path=$(printf '%s\n' "$entry" | cut -d'|' -f3)
    host=$(printf '%s\n' "$entry" | cut -d'|' -f4)
    size=$(wc -c < "$path")
    printf '  {"%s", "%s", image%d, %d, %s},\n' "$language" "$area" "$index" "$size" "$host"
    index=$((index + 1))
  done
  printf '};\n}\n\nstd::span<const Support::CatalogData> %s_catalogs()\n{\n  return table;\n}\n' "$symbol"
} > "$tmp"
if cmp -s "$tmp" "$out"; then
  rm -f "$tmp"
else
  mv "$tmp" "$out"
fi
