#!/usr/bin/env bash
# A desktop session, headless, for tests that run the program as a desktop
# user does. GNOME is GNOME Shell itself on a virtual 1024x768 monitor, with
# its Xwayland, a private session bus and a stand-in for the system bus.
#   desktop.sh start DIR gnome   starts it; writes DIR/desktop.env, the
#                                variables a program of that session sees
#   desktop.sh eval DIR JS       runs JS in the shell (it answers Eval only
#                                in its unsafe mode, which a test session has)
#                                and prints what it returns
#   desktop.sh shot DIR FILE     a picture of the whole screen, as PNG
#   desktop.sh stop DIR          stops what start started, each by its PID
# The session's own services (the accessibility bus, dconf) are started on
# its bus and end with it.
set -uo pipefail
cmd=${1:?usage: desktop.sh start|eval|shot|stop DIR ...} dir=${2:?DIR}

# on_bus DIR ARGS...: gdbus on the session's own bus.
on_bus() {
  local d=$1; shift
  DBUS_SESSION_BUS_ADDRESS=unix:path=$d/bus gdbus "$@"
}

shell_eval() {
  local out
  out=$(on_bus "$dir" call --session --timeout 10 --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>&1) || { echo "$out" >&2; return 1; }
  # (true, 'RESULT'): the result is JSON of what the script returned.
  [[ $out == "(true, '"* ]] || { echo "$out" >&2; return 1; }
  out=${out#"(true, '"} out=${out%"')"}
  printf '%s\n' "$out"
}

start_gnome() {
  local runtime=${XDG_RUNTIME_DIR:-$dir/run} display= i
  mkdir -p "$dir" "$runtime" && chmod 700 "$runtime"
  # Xwayland's socket folder must be writable by all, as on any desktop.
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  [ "$(stat -c %a /tmp/.X11-unix)" = 1777 ] || { echo "desktop: /tmp/.X11-unix is not of mode 1777" >&2; return 1; }
  for bus in bus sysbus; do
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/$bus" >/dev/null 2>&1 &
    echo $! >"$dir/$bus.pid"
  done
  for ((i = 0; i < 50; i++)); do [ -S "$dir/bus" ] && [ -S "$dir/sysbus" ] && break; sleep 0.1; done
  # The shell will not start without a system bus; a second session bus stands in.
  XDG_RUNTIME_DIR=$runtime DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/sysbus \
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --headless --wayland --virtual-monitor 1024x768 --wayland-display="$runtime/wayland-pelorin" \
    --unsafe-mode >"$dir/shell.log" 2>&1 &
  echo $! >"$dir/shell.pid"
  # It starts in the overview, which a desktop user leaves first; a hide
  # asked for again while the overview slides away keeps it open.
  local hidden=0
  for ((i = 0; i < 300; i++)); do
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/shell.log" | head -n 1)
    # Asked before it says it has started, the shell may crash.
    if [ -n "$display" ] && [ $hidden = 0 ] && grep -q "GNOME Shell started" "$dir/shell.log"; then
      shell_eval 'Main.overview.hide()' >/dev/null 2>&1 && hidden=1
    fi
    [ $hidden = 1 ] && [ "$(shell_eval 'Main.overview.visible' 2>/dev/null)" = false ] && break
    kill -0 "$(cat "$dir/shell.pid")" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ] || [ "$(shell_eval 'Main.overview.visible' 2>/dev/null)" != false ]; then
    echo "desktop: GNOME Shell did not start" >&2; tail -n 20 "$dir/shell.log" >&2; return 1
  fi
  cat >"$dir/desktop.env" <<EOF
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=GNOME
XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=$runtime/wayland-pelorin
DISPLAY=$display
XAUTHORITY=$(ls -t "$runtime"/.mutter-Xwaylandauth.* | head -n 1)
DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
EOF
}

stop_all() {
  local pid
  for f in shell bus sysbus; do
    [ -f "$dir/$f.pid" ] || continue
    pid=$(cat "$dir/$f.pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    rm -f "$dir/$f.pid"
  done
  return 0
}

case $cmd in
start)
  case ${3:?desktop: which desktop?} in
  gnome) start_gnome ;;
  *) echo "desktop: no desktop '$3'" >&2; exit 2 ;;
  esac ;;
eval) shell_eval "${3:?JS}" ;;
shot)
  out=$(on_bus "$dir" call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
    --method org.gnome.Shell.Screenshot.Screenshot false false "$(realpath -m "${3:?FILE}")" 2>&1)
  [[ $out == "(true,"* ]] || { echo "desktop: no picture: $out" >&2; exit 1; } ;;
stop) stop_all ;;
*) echo "desktop: no command '$cmd'" >&2; exit 2 ;;
esac
