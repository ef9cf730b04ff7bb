// The dedicated server's console entry: options, start, the listening line, and the wait for a stop.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/version.h"
#include "server/command_line.h"
#include "server/net/console.h"
#include "server/server.h"
#include "server/signals.h"

namespace quervel {
namespace {

constexpr std::chrono::milliseconds kStopPoll{200};
constexpr int kExitBadStart = 101;
constexpr int kExitLoopDied = 1;

int server_main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto command_line = read_server_command_line(args, [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
    switch (command_line.action) {
        case ServerAction::Help: console_out(kServerUsage); return 0;
        case ServerAction::Version: console_out(server_version_line()); return 0;
        case ServerAction::Run: break;
    }

    ServerConfig config = server_config_default();
    for (const auto& [option, value] : command_line.pairs) {
        auto known = apply_server_option(config, option, value);
        if (!known) {
            console_err(known.error());
            return kExitBadStart;
        }
        if (!*known) console_err(fmt::format("option inconnue : {}", option));
    }

    (void)install_stop_handlers();
    // Only the names of `admins` are administrators here, and only with a token.
    config.all_admin = false;
    auto handle = start_server(std::move(config));
    if (!handle) {
        console_err(fmt::format("impossible d'ouvrir le port : {}", handle.error()));
        return kExitBadStart;
    }
    console_out(fmt::format("[serveur] Quervel {} à l'écoute sur {}", kQuervelVersion, handle->local_addr().to_string()));

    auto loop_died = [] {
        console_err("[serveur] ERREUR : la boucle de jeu s'est arrêtée anormalement");
        std::fflush(nullptr);
        std::_Exit(kExitLoopDied);
    };
    while (!stop_requested()) {
        std::this_thread::sleep_for(kStopPoll);
        if (!handle->is_running()) loop_died();
    }
    handle->stop();
    // A stop that met a loop already dead, however soon it came, is no clean stop.
    if (handle->failed()) loop_died();
    return 0;
}

}  // namespace
}  // namespace quervel

int main(int argc, char** argv) { return quervel::server_main(argc, argv); }
