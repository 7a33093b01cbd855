#!/bin/sh
# Runs a command (the stand-in host in the tests) with its own temporary home,
# configuration, documents and registry folders, so that no test touches the
# real ones. With --damaged-user-hive the user's registry hive starts
# damaged. The command's stderr is merged into its stdout.
dir=$(mktemp -d /tmp/zqhost-test.XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
  XDG_DOCUMENTS_DIR="$dir/Documents" ZQ_REGISTRY_DIR="$dir/registry"
if [ "$1" = "--damaged-user-hive" ]; then
  shift
  mkdir -p "$ZQ_REGISTRY_DIR"
  printf 'not a registry\n' >"$ZQ_REGISTRY_DIR/HKEY_CURRENT_USER.reg"
fi
"$@" 2>&1
