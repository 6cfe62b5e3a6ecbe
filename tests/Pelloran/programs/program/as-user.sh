# Sourced by the program's test scripts. Pelloran refuses to run as root, and
# tests may run as root (CI does): there the program is started as the
# unprivileged user nobody, in a home of its own. As any other user it runs
# as that user. Sets `as_user` (a command prefix) and `user_home` (a fresh
# folder the program's user owns, removed by `remove_user_home`).
as_user=()
user_home="$(mktemp -d)"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$user_home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$user_home")
fi
remove_user_home() { rm -rf "$user_home"; }
