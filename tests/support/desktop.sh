#!/usr/bin/env bash
# A desktop session, headless, for tests that run the program as a desktop
# user does, each on a 1024x768 screen:
#   gnome  GNOME Shell itself, with its Xwayland, a private session bus and a
#          stand-in for the system bus
#   sway   sway, a wlroots compositor, run as nobody (it refuses root),
#          without Xwayland: its programs are Wayland clients
# Commands:
#   desktop.sh start DIR NAME    starts it; writes DIR/desktop.env, the
#                                variables a program of that session sees
#   desktop.sh windows DIR       the compositor's facts of the screen and of
#                                each window titled Pelorin, as JSON:
#                                {"screen": [x, y, w, h], "windows": [{"frame",
#                                "client": [x, y, w, h], "close", "maximize",
#                                "resize", "ownFrame", "modal", "transientFor",
#                                "x11" (an X window), "appClass" (its X class
#                                or Wayland app id)}]}, null where the desktop
#                                has no such fact
#   desktop.sh keys DIR KEY...   presses keys (xdotool's names: Return, alt+e)
#   desktop.sh type DIR TEXT     types TEXT
#   desktop.sh shot DIR FILE     a picture of the whole screen, as PNG
#   desktop.sh stop DIR          stops what start started, each by its PID
# The session's own services (the accessibility bus, dconf) are started on
# its bus and end with it.
set -uo pipefail
. "$(dirname "$0")/retries.sh"
. "$(dirname "$0")/procs.sh"
cmd=${1:?usage: desktop.sh start|windows|keys|type|shot|stop DIR ...} dir=${2:?DIR}
which=$(cat "$dir/desktop" 2>/dev/null)

# session VAR: what desktop.env gives a program of the session.
session() { sed -n "s/^$1=//p" "$dir/desktop.env"; }

# on_bus ARGS...: gdbus on the session's own bus.
on_bus() { DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus gdbus "$@"; }

shell_eval() {
  local out
  out=$(on_bus call --session --timeout 10 --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>&1) || { echo "$out" >&2; return 1; }
  # (true, 'RESULT'): the result is JSON of what the script returned.
  [[ $out == "(true, '"* ]] || { echo "$out" >&2; return 1; }
  out=${out#"(true, '"} out=${out%"')"}
  printf '%s\n' "$out"
}

start_gnome() {
  local runtime=${XDG_RUNTIME_DIR:-$dir/run} display= attempt
  mkdir -p "$runtime" && chmod 700 "$runtime"
  # Xwayland's socket folder must be writable by all, as on any desktop.
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  [ "$(stat -c %a /tmp/.X11-unix)" = 1777 ] || { echo "desktop: /tmp/.X11-unix is not of mode 1777" >&2; return 1; }
  # The shell starts in under 2 s, but now and then it stops, silent, halfway
  # through its start: it is then started once more, on fresh buses, since
  # what it started keeps its name on the old ones.
  for attempt in 1 2; do
    start_buses
    launch_shell && break
    echo "desktop: GNOME Shell did not start (attempt $attempt)" >&2; tail -n 20 "$dir/shell.log" >&2
    stop_shell
    [ $attempt = 2 ] && return 1
    note_retry $attempt "GNOME Shell did not start"
  done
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

# start_buses: the session's two buses, anew.
start_buses() {
  local bus
  for bus in bus sysbus; do
    stop_pidfile "$dir/$bus.pid"
    rm -f "$dir/$bus"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/$bus" >/dev/null 2>&1 &
    echo $! >"$dir/$bus.pid"
  done
  until_ok 5 test -S "$dir/bus" -a -S "$dir/sysbus" || echo "desktop: the session's buses did not start" >&2
}

# stop_shell: the shell, and what it started (its Xwayland among them).
stop_shell() {
  local kids=
  [ -f "$dir/shell.pid" ] && kids=$(pgrep -P "$(cat "$dir/shell.pid")")
  stop_pidfile "$dir/shell.pid"
  [ -n "$kids" ] && kill -9 $kids 2>/dev/null
  return 0
}

# launch_shell: starts GNOME Shell on the session's buses and waits for it to
# show the desktop, up to 60 s (on two busy cores it has taken over 20); sets
# display (its Xwayland's).
launch_shell() {
  # The shell will not start without a system bus; a second session bus stands in.
  XDG_RUNTIME_DIR=$runtime DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/sysbus \
    XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --headless --wayland --virtual-monitor 1024x768 --wayland-display="$runtime/wayland-pelorin" \
    --unsafe-mode >"$dir/shell.log" 2>&1 &
  echo $! >"$dir/shell.pid"
  # It starts in the overview, which a desktop user leaves first; a hide
  # asked for again while the overview slides away keeps it open.
  local hidden=0
  display=
  until_ok --while "$(cat "$dir/shell.pid")" 60 shell_shown
  [ -n "$display" ] && [ "$(shell_eval 'Main.overview.visible' 2>/dev/null)" = false ]
}

# shell_shown: the shell has said where its Xwayland is (display) and shows
# the desktop, its overview hidden (hidden: the hide was asked for).
shell_shown() {
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/shell.log" | head -n 1)
  # Asked before it says it has started, the shell may crash.
  if [ -n "$display" ] && [ $hidden = 0 ] && grep -q "GNOME Shell started" "$dir/shell.log"; then
    shell_eval 'Main.overview.hide()' >/dev/null 2>&1 && hidden=1
  fi
  [ $hidden = 1 ] && [ "$(shell_eval 'Main.overview.visible' 2>/dev/null)" = false ]
}

# sway's folder belongs to nobody; it is kept apart from DIR, which may not be
# open to nobody.
start_sway() {
  local run
  run=$(mktemp -d /tmp/pelorin-sway.XXXXXX) && echo "$run" >"$dir/sway.run" && chown nobody: "$run" || return 1
  printf 'output HEADLESS-1 mode 1024x768 scale 1\nxwayland disable\n' >"$run/config"
  runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$run/config" >"$dir/sway.log" 2>&1 &
  echo $! >"$dir/runuser.pid"
  until_ok 10 sway_up "$run" || SWAYSOCK=
  [ -n "$SWAYSOCK" ] || { echo "desktop: sway did not start" >&2; tail -n 20 "$dir/sway.log" >&2; return 1; }
  # What stop stops is the compositor itself, not runuser.
  pgrep -u nobody -x sway -P "$(cat "$dir/runuser.pid")" >"$dir/sway.pid"
  cat >"$dir/desktop.env" <<EOF
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=sway
WAYLAND_DISPLAY=$(ls "$run"/wayland-[0-9] | head -n 1)
SWAYSOCK=$SWAYSOCK
EOF
}

# sway_up RUN: sway, run in RUN, takes Wayland clients and answers on its
# socket (SWAYSOCK).
sway_up() {
  SWAYSOCK=$(ls "$1"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [ -n "$SWAYSOCK" ] && ls "$1"/wayland-[0-9] >/dev/null 2>&1 && SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs >/dev/null 2>&1
}

gnome_windows() {
  shell_eval '(() => {
    const Meta = imports.gi.Meta;
    const m = global.display.get_monitor_geometry(0);
    const rect = r => [r.x, r.y, r.width, r.height];
    return { screen: rect(m), windows: global.get_window_actors().map(a => a.meta_window)
      .filter(w => w.get_title() === "Pelorin").map(w => ({
        frame: rect(w.get_frame_rect()), client: rect(w.frame_rect_to_client_rect(w.get_frame_rect())),
        close: w.can_close(), maximize: w.can_maximize(), resize: w.resizeable, ownFrame: w.is_client_decorated(),
        modal: w.get_window_type() === Meta.WindowType.MODAL_DIALOG,
        transientFor: w.get_transient_for() ? w.get_transient_for().get_title() : null,
        x11: w.get_client_type() === Meta.WindowClientType.X11, appClass: w.get_wm_class() })) };
  })()'
}

# sway puts its title bar above a floating window's border, draws no
# buttons and knows of no transients or modality: the frame here is the
# border around the client.
sway_windows() {
  SWAYSOCK=$(session SWAYSOCK) swaymsg -t get_tree | python3 -c '
import json, sys
tree = json.load(sys.stdin)
def views(n):
    if n.get("pid") is not None and n.get("name") == "Pelorin":
        yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from views(c)
def rect(r): return [r["x"], r["y"], r["width"], r["height"]]
def client(v): return [v["rect"]["x"] + v["window_rect"]["x"], v["rect"]["y"] + v["window_rect"]["y"],
                       v["window_rect"]["width"], v["window_rect"]["height"]]
screen = next(o for o in tree["nodes"] if o["type"] == "output")["rect"]
print(json.dumps({"screen": rect(screen), "windows": [{
    "frame": rect(v["rect"]), "client": client(v), "close": None, "maximize": None,
    "resize": None if v["type"] == "floating_con" else True, "ownFrame": v["border"] == "csd",
    "modal": None, "transientFor": None, "x11": v.get("shell") == "xwayland",
    "appClass": v.get("app_id") or v.get("window_properties", {}).get("class")} for v in views(tree)]}))'
}

# wayland_input ARGS...: wtype, which may drop the first key of each call
# while the window takes its new keyboard: a Shift goes first, with time to
# take it. x_input ARGS...: xdotool on the session's X display.
wayland_input() { WAYLAND_DISPLAY=$(session WAYLAND_DISPLAY) wtype -P Shift_L -s 150 -p Shift_L "$@"; }
x_input() { DISPLAY=$(session DISPLAY) XAUTHORITY=$(session XAUTHORITY) xdotool "$@"; }

# wayland_keys KEY...: xdotool's key names through wtype.
wayland_keys() {
  local key mods args m
  for key in "$@"; do
    args=() mods=()
    while [[ $key == *+* ]]; do mods+=("${key%%+*}"); key=${key#*+}; done
    for m in "${mods[@]}"; do args+=(-M "$m"); done
    if [ ${#key} = 1 ]; then args+=("$key"); else args+=(-k "$key"); fi
    for m in "${mods[@]}"; do args+=(-m "$m"); done
    wayland_input "${args[@]}" || return 1
  done
}

stop_all() {
  local f
  for f in shell sway bus sysbus; do stop_pidfile "$dir/$f.pid"; done
  [ -f "$dir/runuser.pid" ] && wait "$(cat "$dir/runuser.pid")" 2>/dev/null
  [ -f "$dir/sway.run" ] && rm -rf "$(cat "$dir/sway.run")" "$dir/sway.run"
  return 0
}

case $cmd in
start)
  mkdir -p "$dir" && echo "${3:?desktop: which desktop?}" >"$dir/desktop"
  case $3 in
  gnome) start_gnome ;;
  sway) start_sway ;;
  *) echo "desktop: no desktop '$3'" >&2; exit 2 ;;
  esac ;;
windows) "${which}_windows" ;;
keys)
  shift 2
  if [ "$which" = sway ]; then wayland_keys "$@"; else x_input key "$@"; fi ;;
type)
  if [ "$which" = sway ]; then wayland_input -d 20 "${3:?TEXT}"; else x_input type --delay 20 "${3:?TEXT}"; fi ;;
shot)
  file=$(realpath -m "${3:?FILE}")
  if [ "$which" = sway ]; then
    WAYLAND_DISPLAY=$(session WAYLAND_DISPLAY) grim "$file"
  else
    out=$(on_bus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
      --method org.gnome.Shell.Screenshot.Screenshot false false "$file" 2>&1)
    [[ $out == "(true,"* ]] || { echo "desktop: no picture: $out" >&2; exit 1; }
  fi ;;
stop) stop_all ;;
*) echo "desktop: no command '$cmd'" >&2; exit 2 ;;
esac
