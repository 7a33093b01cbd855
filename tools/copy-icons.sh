#!/usr/bin/env bash
# Copies the standard icons the program uses from Debian's Breeze theme
# (breeze-icon-theme, installed by tools/deps.sh) into data/icons/breeze,
# with the theme's licence. The build draws them from there, so the program
# needs no theme at run time. Run it again after adding a name below.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
theme=/usr/share/icons/breeze/actions
out="$here/data/icons/breeze"
names=(
  application-exit arrow-down arrow-up chronometer document-new document-open document-save
  edit-clear-all edit-copy edit-cut edit-delete edit-find edit-find-replace edit-paste edit-redo
  edit-select edit-undo go-down-search list-add list-remove media-playback-pause
  media-playback-start media-playback-stop system-run transform-move transform-rotate
  view-list-text view-visible window-close zoom-draw zoom-fit-best zoom-in zoom-out zoom-select
  color-gradient document-edit go-last window window-pin window-unpin
)
for size in 16 22; do
  mkdir -p "$out/$size"
  for n in "${names[@]}"; do
    # Links in the theme are followed: the file holds the picture itself.
    cp -L "$theme/$size/$n.svg" "$out/$size/$n.svg"
  done
done
cp /usr/share/doc/breeze-icon-theme/copyright "$out/COPYRIGHT"
cp /usr/share/common-licenses/LGPL-3 "$out/LGPL-3"
cp /usr/share/common-licenses/GPL-3 "$out/GPL-3"
