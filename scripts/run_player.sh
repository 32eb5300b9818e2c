#!/usr/bin/env bash
# Starts the player, or says in one line why it cannot show a window here.
set -u
binary=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "orvanta needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set); the build is ready at $binary." >&2
  exit 0
fi
exec "$binary"
