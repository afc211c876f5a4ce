#!/usr/bin/env bash
# A desktop session, headless, for tests that run the program as a desktop
# user does, each on a 1024x768 screen:
#   gnome  GNOME Shell itself, with its Xwayland, a private session bus and a
#          stand-in for the system bus
#   sway   sway, a wlroots compositor, run as nobody (it refuses root),
#          without Xwayland: its programs are Wayland clients
#   kwin   KDE Plasma's compositor, with its Xwayland and a private session
#          bus; keys and clicks through its fake input (tests/support/
#          fake-input, whose path PELORIN_FAKE_INPUT gives)
# Commands:
#   desktop.sh start DIR NAME    starts it; writes DIR/desktop.env, the
#                                variables a program of that session sees
#   desktop.sh windows DIR       the compositor's facts of the screen and of
#                                each window titled Pelorin, as JSON:
#                                {"screen": [x, y, w, h], "windows": [{"frame",
#                                "client": [x, y, w, h], "close", "maximize",
#                                "resize", "ownFrame", "modal", "transientFor",
#                                "x11" (an X window), "appClass" (its X class
#                                or Wayland app id), "closeBox" (the centre of
#                                the close box its frame draws: [x, y])}]},
#                                null where the desktop has no such fact
#   desktop.sh keys DIR KEY...   presses keys (xdotool's names: Return, alt+e)
#   desktop.sh type DIR TEXT     types TEXT
#   desktop.sh click DIR X Y     a click of the left button at X,Y on the
#                                screen; exit code 2 where the desktop has no
#                                pointer (sway)
#   desktop.sh shot DIR FILE     a picture of the whole screen, as PNG
#   desktop.sh scale DIR N       the output at scale N, as big as before to
#                                its programs: KWin sets it only as it starts,
#                                and GNOME's virtual monitor is made N times
#                                as big, so they start anew, with no window,
#                                and desktop.env is written anew
#   desktop.sh stop DIR          stops what start started, each by its PID
# The session's own services (the accessibility bus, dconf) are started on
# its bus and end with it.
set -uo pipefail
. "$(dirname "$0")/retries.sh"
. "$(dirname "$0")/procs.sh"
cmd=${1:?usage: desktop.sh start|windows|keys|type|shot|scale|stop DIR ...} dir=${2:?DIR}
which=$(cat "$dir/desktop" 2>/dev/null)

# session VAR: what desktop.env gives a program of the session.
session() { sed -n "s/^$1=//p" "$dir/desktop.env"; }

# on_bus ARGS...: gdbus on the session's own bus.
on_bus() { DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus gdbus "$@"; }
# on_bus_py SCRIPT ARG...: the Python SCRIPT, with ARGs in sys.argv, and
# `bus` its connection to the session's own bus: for what gdbus cannot pass
# (a pipe) or say (the monitors' nested structures).
on_bus_py() {
  DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus /usr/bin/python3 -c 'import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
'"$1" "${@:2}"
}

shell_eval() {
  local out
  out=$(on_bus call --session --timeout 10 --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>&1) || { echo "$out" >&2; return 1; }
  # (true, 'RESULT'): the result is JSON of what the script returned.
  [[ $out == "(true, '"* ]] || { echo "$out" >&2; return 1; }
  out=${out#"(true, '"} out=${out%"')"}
  printf '%s\n' "$out"
}

# start_gnome [SIZE]: on a virtual monitor of SIZE pixels, 1024x768 unless given.
start_gnome() {
  local runtime=${XDG_RUNTIME_DIR:-$dir/run} size=${1:-1024x768} display= attempt
  mkdir -p "$runtime" && chmod 700 "$runtime"
  # Xwayland's socket folder must be writable by all, as on any desktop.
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  [ "$(stat -c %a /tmp/.X11-unix)" = 1777 ] || { echo "desktop: /tmp/.X11-unix is not of mode 1777" >&2; return 1; }
  # The shell starts in under 2 s, but now and then it stops, silent, halfway
  # through its start: it is then started once more, on fresh buses, since
  # what it started keeps its name on the old ones.
  for attempt in 1 2; do
    start_buses bus sysbus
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

# start_buses BUS...: the session's buses (bus, and for GNOME sysbus), anew.
start_buses() {
  local bus
  for bus in "$@"; do
    stop_pidfile "$dir/$bus.pid"
    rm -f "$dir/$bus"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/$bus" >/dev/null 2>&1 &
    echo $! >"$dir/$bus.pid"
  done
  until_ok 5 buses_up "$@" || echo "desktop: the session's buses did not start" >&2
}

buses_up() {
  local bus
  for bus in "$@"; do test -S "$dir/$bus" || return 1; done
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
    gnome-shell --headless --wayland --virtual-monitor "$size" --wayland-display="$runtime/wayland-pelorin" \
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

# KWin's binary carries a file capability that a container may not grant, so
# that exec fails: a plain copy of it runs. Its Xwayland takes any local
# client, so the session has no XAUTHORITY. SCALE: the output's, 1 unless given.
start_kwin() {
  local runtime=${XDG_RUNTIME_DIR:-$dir/run} scale=${1:-1} pid
  mkdir -p "$runtime" && chmod 700 "$runtime"
  # KWin's Xwayland refuses a socket folder that is not root's and open to all.
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  [ "$(stat -c %a:%U /tmp/.X11-unix)" = 1777:root ] || { echo "desktop: /tmp/.X11-unix is not root's, of mode 1777" >&2; return 1; }
  cp /usr/bin/kwin_wayland "$dir/kwin_wayland" || return 1
  start_buses bus
  # Without the permission checks KWin takes pictures, fake input and scripts
  # from any client, as it does from Plasma's own.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
    KWIN_COMPOSE=O2 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    "$dir/kwin_wayland" --virtual --width 1024 --height 768 --scale "$scale" --xwayland --socket wayland-pelorin \
    --no-lockscreen --no-global-shortcuts --no-kactivities >"$dir/kwin.log" 2>&1 &
  pid=$!
  echo $pid >"$dir/kwin.pid"
  display=
  # On two busy cores it may take tens of seconds, as GNOME Shell does.
  if ! until_ok --while $pid 60 kwin_up $pid; then
    echo "desktop: KWin did not start" >&2; tail -n 20 "$dir/kwin.log" >&2; return 1
  fi
  cat >"$dir/desktop.env" <<EOF
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=KDE
KDE_FULL_SESSION=true
KDE_SESSION_VERSION=5
XDG_RUNTIME_DIR=$runtime
WAYLAND_DISPLAY=$runtime/wayland-pelorin
DISPLAY=$display
DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
EOF
}

# kwin_up PID: KWin (PID) takes Wayland clients, its Xwayland X clients
# (display; its PID in DIR/xwayland.pid) and it answers on its bus.
kwin_up() {
  local xwayland
  xwayland=$(pgrep -P "$1" -x Xwayland) || return 1
  echo "$xwayland" >"$dir/xwayland.pid"
  display=$(tr '\0' '\n' <"/proc/$xwayland/cmdline" | grep -m 1 '^:[0-9]*$') &&
    test -S "$runtime/wayland-pelorin" && DISPLAY=$display xdpyinfo >/dev/null 2>&1 &&
    on_bus call --session --timeout 5 --dest org.kde.KWin --object-path /Scripting \
      --method org.kde.kwin.Scripting.isScriptLoaded pelorin >/dev/null
}

# kwin_script SCRIPT: what SCRIPT (JavaScript of KWin's scripting) hands to
# say(), one line of text. KWin's scripts print only to its log: each run
# marks its lines there with a mark of its own.
kwin_script() {
  local mark=pelorin-$$-$RANDOM$RANDOM id said
  printf 'function say(text) { print("%s " + text); }\n%s\n' "$mark" "$1" >"$dir/$mark.js"
  id=$(on_bus call --session --timeout 10 --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$dir/$mark.js" "$mark") || return 1
  id=${id//[!0-9]/}
  on_bus call --session --timeout 10 --dest org.kde.KWin --object-path "/$id" --method org.kde.kwin.Script.run >/dev/null &&
    until_ok 10 grep -q "^js: $mark " "$dir/kwin.log"
  said=$(sed -n "s/^js: $mark //p" "$dir/kwin.log" | head -n 1)
  on_bus call --session --timeout 10 --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.unloadScript "$mark" >/dev/null
  rm -f "$dir/$mark.js"
  [ -n "$said" ] || { echo "desktop: KWin's script said nothing" >&2; return 1; }
  printf '%s\n' "$said"
}

# gnome_k: JavaScript that sets k, the monitor's pixels to a point of the
# screen its programs see. mutter lays its monitors out in their own pixels
# (unless its experimental scale-monitor-framebuffer is on): at scale 2 its
# stage and an X window's rects are in pixels, twice what they are to a
# program, and desktop.sh tells them as the program sees them.
gnome_k='const k = new (imports.gi.Gio.Settings)({ schema_id: "org.gnome.mutter" }).get_strv("experimental-features")
    .includes("scale-monitor-framebuffer") ? 1 : global.display.get_monitor_scale(0);'

# gnome_click X Y: a click, at X,Y on an X window, of the compositor's own
# pointer, a virtual one the shell keeps for the session: the frame takes no
# click that xdotool makes on Xwayland. Xwayland takes its pointer only as
# the first one comes, and a click before it has would be lost: the click
# waits until the X server has the pointer there.
gnome_click() {
  local at
  at=$(gnome_pointer "const at = [Math.round(k * $1), Math.round(k * $2)];
    p.notify_absolute_motion(t, ...at); return at.join(\" \");") &&
    until_ok 10 x_pointer_at ${at//\"/} || { echo "desktop: the X server has not the pointer at $1,$2" >&2; return 1; }
  gnome_pointer "p.notify_button(t, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
    p.notify_button(t, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);"
}
# gnome_pointer SCRIPT: what SCRIPT, with the pointer p at time t, returns.
gnome_pointer() {
  shell_eval "(() => {
    const Clutter = imports.gi.Clutter;
    $gnome_k
    global.pelorinPointer ??= Clutter.get_default_backend().get_default_seat()
      .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    const p = global.pelorinPointer, t = GLib.get_monotonic_time();
    $1
  })()"
}
x_pointer_at() { [ "$(x_input getmouselocation | cut -d ' ' -f 1,2)" = "x:$1 y:$2" ]; }

# Adwaita draws the close box as a circle of 26 px, its centre 18 px in from
# the frame's right edge and 18 down, in a title bar of 37 (measured from a
# picture of the frame with the pointer over it). These are the monitor's
# pixels at any scale: with no settings daemon to tell it the scale, mutter
# draws its frames as at scale 1.
gnome_windows() {
  shell_eval '(() => {
    const Meta = imports.gi.Meta;
    '"$gnome_k"'
    const m = global.display.get_monitor_geometry(0);
    const rect = r => [r.x / k, r.y / k, r.width / k, r.height / k];
    return { screen: rect(m), windows: global.get_window_actors().map(a => a.meta_window)
      .filter(w => w.get_title() === "Pelorin").map(w => ({
        frame: rect(w.get_frame_rect()), client: rect(w.frame_rect_to_client_rect(w.get_frame_rect())),
        close: w.can_close(), maximize: w.can_maximize(), resize: w.resizeable, ownFrame: w.is_client_decorated(),
        modal: w.get_window_type() === Meta.WindowType.MODAL_DIALOG,
        transientFor: w.get_transient_for() ? w.get_transient_for().get_title() : null,
        x11: w.get_client_type() === Meta.WindowClientType.X11, appClass: w.get_wm_class(),
        closeBox: w.decorated ? [w.get_frame_rect()].map(f => [(f.x + f.width - 18) / k, (f.y + 18) / k])[0] : null })) };
  })()'
}

# gnome_scale N: the shell started anew on a monitor N times as big, set to
# scale N, as GNOME's display settings set it (for this moment, not kept),
# so that the screen stays 1024x768 to its programs. mutter draws an X
# window at its own pixels: the X clients learn the scale from Xft.dpi,
# which GNOME's settings daemon sets to 96 times it, and which here, with no
# such daemon, is set as it would.
gnome_scale() {
  stop_shell
  start_gnome $((1024 * $1))x$((768 * $1)) || return 1
  on_bus_py '
call = lambda method, args, reply: bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
    "org.gnome.Mutter.DisplayConfig", method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000, None).unpack()
serial, monitors, _, _ = call("GetCurrentState", None, "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
(connector, _, _, _), modes, _ = monitors[0]
mode = next(m[0] for m in modes if m[6].get("is-current"))
scale = float(sys.argv[1])
# temporary (1): a lasting one asks the user to keep it, or goes back
call("ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
    (serial, 1, [(0, 0, scale, 0, True, [(connector, mode, {})])], {})), "()")' "$1" || return 1
  # The X resources of a fresh Xwayland are empty: they are set, not merged.
  DISPLAY=$(session DISPLAY) XAUTHORITY=$(session XAUTHORITY) \
    xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$((96 * $1))
"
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
    "appClass": v.get("app_id") or v.get("window_properties", {}).get("class"), "closeBox": None}
    for v in views(tree)]}))'
}

# KWin titles a second window of one title "Pelorin <2>"; Breeze draws the
# close box 18 px in from the frame's top right corner; a Wayland window's
# client area is its surface (an X window's is not told), and whether it is
# modal is not told either (Wayland has no word for it here); a window KWin
# leaves without its frame draws its own.
kwin_windows() {
  kwin_script '
const rect = r => [r.x, r.y, r.width, r.height];
say(JSON.stringify({ screen: rect(workspace.virtualScreenGeometry), windows: workspace.clientList()
  .filter(w => /^Pelorin( <[0-9]+>)?$/.test(w.caption)).map(w => ({
    frame: rect(w.frameGeometry), client: w.windowId === undefined ? rect(w.bufferGeometry) : null,
    close: w.closeable, maximize: w.maximizable, resize: w.resizeable, ownFrame: w.noBorder,
    modal: w.windowId === undefined ? null : w.modal, transientFor: w.transientFor ? w.transientFor.caption : null,
    x11: w.windowId !== undefined, appClass: w.resourceClass,
    closeBox: [w.frameGeometry.x + w.frameGeometry.width - 18, w.frameGeometry.y + 18] })) }));'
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

# The key codes of Linux (evdev) that KWin's fake input takes, for xdotool's
# key names and what type types, on KWin's US keyboard: each row of letters
# or digits from its first code; the characters typed with Shift, by the key
# that types them.
declare -A evdev=([Escape]=1 [minus]=12 [-]=12 [equal]=13 [=]=13 [BackSpace]=14 [Tab]=15 [Return]=28
  [ctrl]=29 [Control_L]=29 [shift]=42 [Shift_L]=42 [comma]=51 [,]=51 [period]=52 [.]=52 [slash]=53 [/]=53
  [alt]=56 [Alt_L]=56 [space]=57 [' ']=57)
declare -A evdev_rows=([2]=1234567890 [16]=qwertyuiop [30]=asdfghjkl [44]=zxcvbnm)
declare -A shifted=(['*']=8 ['#']=3 ['+']='=' ['(']=9 [')']=0)
for first in "${!evdev_rows[@]}"; do
  row=${evdev_rows[$first]}
  for ((i = 0; i < ${#row}; i++)); do evdev[${row:i:1}]=$((first + i)); done
done

# kwin_input STEP...: fake-input's steps on the session's Wayland display.
kwin_input() {
  [ -x "${PELORIN_FAKE_INPUT:-}" ] || { echo "desktop: no fake-input (PELORIN_FAKE_INPUT) to press keys on KWin" >&2; return 1; }
  WAYLAND_DISPLAY=$(session WAYLAND_DISPLAY) "$PELORIN_FAKE_INPUT" -d 20 "$@"
}

# kwin_keys KEY...: xdotool's key names, with their modifiers (alt+e).
kwin_keys() {
  local key mods steps=() m i
  for key in "$@"; do
    mods=()
    while [[ $key == *+* ]]; do mods+=("${key%%+*}"); key=${key#*+}; done
    for m in "${mods[@]}" "$key"; do
      [ -n "${evdev[$m]:-}" ] || { echo "desktop: no key code for '$m' on KWin" >&2; return 1; }
    done
    for m in "${mods[@]}"; do steps+=(press "${evdev[$m]}"); done
    steps+=(press "${evdev[$key]}" release "${evdev[$key]}")
    for ((i = ${#mods[@]} - 1; i >= 0; i--)); do steps+=(release "${evdev[${mods[i]}]}"); done
  done
  kwin_input "${steps[@]}"
}

# kwin_type TEXT: TEXT, a key for each character, with Shift where it needs it.
kwin_type() {
  local text=$1 c i keys=()
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [ -n "${shifted[$c]:-}" ]; then keys+=("shift+${shifted[$c]}")
    elif [[ $c == [A-Z] ]]; then keys+=("shift+${c,}")
    else keys+=("$c")
    fi
  done
  kwin_keys "${keys[@]}"
}

# kwin_shot FILE: the screen at its own pixels (those of a scaled output),
# as PNG. KWin hands its pictures through a pipe, which gdbus cannot pass.
kwin_shot() {
  on_bus_py '
import os, struct, zlib
r, w = os.pipe()
fds = Gio.UnixFDList.new_from_array([w])
said, _ = bus.call_with_unix_fd_list_sync("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
    "org.kde.KWin.ScreenShot2", "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, 0)),
    GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 20000, fds, None)
del fds  # it holds the other end of the pipe, whose close ends the picture
said = said.unpack()[0]
with os.fdopen(r, "rb") as f:
    data = f.read()
width, height, stride = said["width"], said["height"], said["stride"]
# QImage RGB32, ARGB32 and its premultiplied form: B, G, R, A in memory here
if said.get("type") != "raw" or said["format"] not in (4, 5, 6) or len(data) < stride * height:
    sys.exit("no picture: %s, %d bytes" % (said, len(data)))
rows = []
for y in range(height):
    px = data[y * stride:y * stride + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = px[2::4], px[1::4], px[0::4]
    rows.append(b"\0" + bytes(rgb))
chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))' "$1"
}

stop_all() {
  local f
  for f in shell sway kwin xwayland bus sysbus; do stop_pidfile "$dir/$f.pid"; done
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
  kwin) start_kwin ;;
  *) echo "desktop: no desktop '$3'" >&2; exit 2 ;;
  esac ;;
windows) "${which}_windows" ;;
keys)
  shift 2
  case $which in
  sway) wayland_keys "$@" ;;
  kwin) kwin_keys "$@" ;;
  *) x_input key "$@" ;;
  esac ;;
type)
  case $which in
  sway) wayland_input -d 20 "${3:?TEXT}" ;;
  kwin) kwin_type "${3:?TEXT}" ;;
  *) x_input type --delay 20 "${3:?TEXT}" ;;
  esac ;;
click)
  case $which in
  # With no input device its seat has no pointer: a click would reach no client.
  sway) echo "desktop: sway here gives its programs no pointer to click with" >&2; exit 2 ;;
  kwin) kwin_input move "${3:?X}" "${4:?Y}" click ;;
  *) gnome_click "${3:?X}" "${4:?Y}" ;;
  esac ;;
shot)
  file=$(realpath -m "${3:?FILE}")
  if [ "$which" = sway ]; then
    WAYLAND_DISPLAY=$(session WAYLAND_DISPLAY) grim "$file"
  elif [ "$which" = kwin ]; then
    kwin_shot "$file"
  else
    out=$(on_bus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
      --method org.gnome.Shell.Screenshot.Screenshot false false "$file" 2>&1)
    [[ $out == "(true,"* ]] || { echo "desktop: no picture: $out" >&2; exit 1; }
  fi ;;
scale)
  case $which in
  kwin) for f in kwin xwayland; do stop_pidfile "$dir/$f.pid"; done; start_kwin "${3:?SCALE}" ;;
  sway) SWAYSOCK=$(session SWAYSOCK) swaymsg output HEADLESS-1 mode $((1024 * $3))x$((768 * $3)) scale "$3" >/dev/null ;;
  *) gnome_scale "${3:?SCALE}" ;;
  esac ;;
stop) stop_all ;;
*) echo "desktop: no command '$cmd'" >&2; exit 2 ;;
esac
