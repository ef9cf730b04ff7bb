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

# A level beach of the world of seed 42, bare sand for 7 blocks to each side and 12 ahead (the
# view looks north, towards -z): the creatures, dropped items and placed blocks of their scenes
# land on open ground. "--pos" holds the player 4 blocks up, so that the creatures stay in a
# steep view as they wander, or standing for the items; the showcase places the player itself.
beach=(--seed 42 --pos -131.5,38,44.5)
beach_standing=(--seed 42 --pos -131.5,34,44.5)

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
shot creatures --mobs "${beach[@]}" --look 0,-50 --size 960x540
if [ "$quick" -eq 0 ]; then
  for page in mondes new delete options; do shot "menu-$page" --menu --page "$page"; done
  shot creatures-nouveaux --mobs --page nouveaux "${beach[@]}" --look 0,-50
  # Some of these float and some are tall: standing, looking a little up.
  shot creatures-pales --mobs --page pales "${beach_standing[@]}" --look 0,5
  shot village --village
  shot objets --items "${beach_standing[@]}" --look 0,-25
  shot sac --inventory
  # Wide, so that the row of twelve blocks 4 ahead fits from end to end.
  shot vitrine --vitrine "${beach[@]}" --look 0,-17 --size 1440x640
  for panel in coffre etabli echanges guide quetes runes personnage carte sac; do shot "panneau-$panel" --panel "$panel"; done
  shot pluie --meteo pluie
  shot orage --meteo orage
  shot nuit --time 0.02
  shot rival --bot
fi
exit "$failed"
