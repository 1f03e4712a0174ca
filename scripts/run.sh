#!/usr/bin/env bash
# Installs what the project needs, builds it in Release and starts Vorta3.
# Without arguments Vorta3 starts with SANE's test scanner ("sane:test:0")
# as the requested scanner. Without a display, Vorta3 runs inside a VNC
# server that listens on 127.0.0.1 only (TigerVNC with -localhost, IPv4),
# with a one-time password; the
# address and password are printed; a small window manager runs inside it,
# and both stop when Vorta3 ends (closing its window, or Ctrl+C here).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"

build=${VD_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVD_BUILD_TESTS=OFF
cmake --build "$build" -j "${VD_JOBS:-$(nproc)}"

program="$build/bin/Vorta3"
args=("$@")
if ((${#args[@]} == 0)); then
  args=("/ISISDriverName:sane:test:0")
fi

# The program's lock, sockets and temporary files need a private runtime
# folder; a login session has one, a root shell or a container often not.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime="${XDG_CACHE_HOME:-$HOME/.cache}/vortadesk/runtime"
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program" "${args[@]}"
fi

# No display: a private VNC display on the first free number.
number=1
while [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]]; do
  number=$((number + 1))
done
port=$((5900 + number))
secrets=$(mktemp -d)
chmod 700 "$secrets"
password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8)
printf '%s\n' "$password" | vncpasswd -f > "$secrets/passwd"

Xtigervnc ":$number" -localhost -UseIPv6=0 -rfbport "$port" -SecurityTypes VncAuth \
  -PasswordFile "$secrets/passwd" -geometry 1280x800 -depth 24 >"$secrets/server.log" 2>&1 &
server=$!
manager=
stop_server() {
  if [[ -n "$manager" ]]; then
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$secrets"
}
trap stop_server EXIT
trap 'exit 130' INT TERM
for _ in $(seq 50); do
  [[ -S "/tmp/.X11-unix/X$number" ]] && break
  sleep 0.1
done
if [[ ! -S "/tmp/.X11-unix/X$number" ]]; then
  echo "The VNC server did not start:" >&2
  cat "$secrets/server.log" >&2
  exit 1
fi

# Title bars, moving and stacking of windows and dialogs.
DISPLAY=":$number" openbox --sm-disable >"$secrets/manager.log" 2>&1 &
manager=$!

echo "Vorta3 runs on a VNC display that only this machine can reach."
echo "  connect a VNC viewer to 127.0.0.1:$port (display :$number)"
echo "  one-time password: $password"
echo "From another machine, forward the port first: ssh -L $port:127.0.0.1:$port <this machine>"
echo "Closing Vorta3 (or Ctrl+C here) stops the display."
status=0
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$program" "${args[@]}" || status=$?
exit "$status"
