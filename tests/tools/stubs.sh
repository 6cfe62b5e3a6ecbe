# Stubs of the system's commands that the installers' tests put first on
# PATH in a scratch copy.

# stub_install BIN: an `install` that leaves owners as they are, so the
# scratch copy runs as any user.
stub_install() {
  cat > "$1/install" <<'STUB'
#!/bin/sh
args=""
while [ $# -gt 0 ]; do
  case "$1" in -o | -g) shift 2 ;; *) args="$args \"$1\""; shift ;; esac
done
eval exec /usr/bin/install $args
STUB
  chmod +x "$1/install"
}
