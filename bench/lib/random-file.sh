# Sourced by the scan benchmarks.
# make_file <file> <GiB>: a file of random data (so no layer below can skip or
# compress it), made once and kept for later runs.
make_file() {
  local file=$1 gib=$2
  if [ -f "$file" ] && [ "$(stat -c %s "$file")" -eq $((gib * 1024 * 1024 * 1024)) ]; then return; fi
  mkdir -p "$(dirname "$file")"
  echo "making $file ($gib GiB of random data)…" >&2
  head -c $((gib * 1024 * 1024 * 1024)) /dev/urandom | dd of="$file" bs=4M iflag=fullblock oflag=direct status=none
  sync "$file"
}
