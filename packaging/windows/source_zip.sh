#!/usr/bin/env bash
# Packs the console's source tree as the build sees it, build scripts and all, for the Windows
# package: the tracked files with the changes not yet committed (git stash create makes a commit of
# them without touching the work tree), or HEAD when there are none.
# Usage: source_zip.sh SOURCE_DIR OUTPUT.zip TOP_FOLDER
set -euo pipefail
source_dir=$1 output=$2 top=$3
tree=$(git -C "$source_dir" stash create)
git -C "$source_dir" archive --format=zip --prefix="$top/" -o "$output.part" "${tree:-HEAD}"
mv "$output.part" "$output"
