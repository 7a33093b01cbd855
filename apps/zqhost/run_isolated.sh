#!/bin/sh
# Runs a command (the stand-in host in the tests) with its own temporary home,
# configuration, documents and registry folders, so that no test touches the
# real ones. No window reaches the tester's display: the command sees no
# display, so the library keeps to the console, unless --offscreen gives it
# Qt's offscreen screen or --display NAME the X display NAME (a test's own
# server); --preload LIB loads LIB into the command. With
# --damaged-user-hive the user's registry hive starts damaged. The command's
# stderr is merged into its stdout.
dir=$(mktemp -d /tmp/zqhost-test.XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
  XDG_DOCUMENTS_DIR="$dir/Documents" ZQ_REGISTRY_DIR="$dir/registry"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
preload=
while [ $# -gt 0 ]; do
  case "$1" in
    --damaged-user-hive)
      mkdir -p "$ZQ_REGISTRY_DIR"
      printf 'not a registry\n' >"$ZQ_REGISTRY_DIR/HKEY_CURRENT_USER.reg" ;;
    --offscreen) export QT_QPA_PLATFORM=offscreen ;;
    --display) shift; export DISPLAY="$1" QT_QPA_PLATFORM=xcb ;;
    --preload) shift; preload="$1" ;;
    *) break ;;
  esac
  shift
done
if [ -n "$preload" ]; then
  LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$@" 2>&1
else
  "$@" 2>&1
fi
