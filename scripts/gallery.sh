#!/usr/bin/env bash
# Renders a set of scenes with the automation mode into a folder, for a person to look at.
# Usage: scripts/gallery.sh [OUT_DIR] [--quick] (the quick set is what CI keeps under build/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/gallery}
quick=0
[ "${2:-}" = "--quick" ] && quick=1
exe=${QUERVEL_EXE:-build/client/quervel}
mkdir -p "$out"

failed=0
shot() {
  local name=$1; shift
  if "$exe" --shot "$out/$name.png" "$@" > "$out/$name.log" 2>&1; then
    echo "galerie : $name.png"
  else
    echo "galerie : $name ÉCHEC (voir $out/$name.log)"
    failed=1
  fi
}

shot menu-titre --menu
shot monde --seed 42
shot panneau-four --panel four --size 960x540
shot creatures --mobs --size 960x540
if [ "$quick" -eq 0 ]; then
  for page in mondes new delete options; do shot "menu-$page" --menu --page "$page"; done
  shot creatures-nouveaux --mobs --page nouveaux
  shot creatures-pales --mobs --page pales
  shot village --village
  shot objets --items
  shot sac --inventory
  shot vitrine --vitrine
  for panel in coffre etabli echanges guide quetes runes personnage carte sac; do shot "panneau-$panel" --panel "$panel"; done
  shot pluie --meteo pluie
  shot orage --meteo orage
  shot nuit --time 0.02
  shot rival --bot
fi
exit "$failed"
