#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it.
# The program reads its resource library "Resuorce.dll" from the working directory, which is
# built next to the executable, so it is started from there.
#   bash scripts/run.sh                       start the program
#   bash scripts/run.sh --screenshots DIR     pictures of the main window and its pages
#                                             (headless: QT_QPA_PLATFORM=offscreen)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

# Folders given on the command line are taken from where the script was called.
args=()
expect_dir=0
for a in "$@"; do
    if [ "$expect_dir" = 1 ]; then
        case "$a" in /*) ;; *) a="$OLDPWD/$a" ;; esac
        expect_dir=0
    fi
    case "$a" in
        --screenshots) expect_dir=1 ;;
        --screenshots=*) d="${a#--screenshots=}"
                         case "$d" in /*) ;; *) a="--screenshots=$OLDPWD/$d" ;; esac ;;
    esac
    args+=("$a")
done

cd build/src/app
exec ./jxc "${args[@]}"
