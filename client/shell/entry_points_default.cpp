// Stand-in for the windowed client until the window and its event loop exist.
#include <cstdio>

#include <fmt/core.h>

#include "client/shell/entry_points.h"

namespace quervel {

int run_windowed_client(const SceneOptions&, Settings) {
    fmt::print(stderr, "boucle d'événements : la fenêtre du jeu n'est pas encore disponible\n");
    return 101;
}

}  // namespace quervel
