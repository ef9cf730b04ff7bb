// A headless solo game for tests and benchmarks: the in-process server on a temporary world,
// a session joined to it over loopback, and a stand-in for the renderer's chunk-mesh map.
#pragma once
#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "client/input/frame_input.h"
#include "client/app/sessions.h"
#include "client/game/game_session.h"
#include "client/net/connection.h"
#include "server/tests/temp_dir.h"

namespace quervel::testing {

// Sections the server streams for a view distance: 12 a column, columns within the square of
// that radius and the circle one column wider.
inline size_t streamed_sections(int32_t r) {
    size_t columns = 0;
    for (int32_t dx = -r; dx <= r; ++dx)
        for (int32_t dz = -r; dz <= r; ++dz) columns += dx * dx + dz * dz <= (r + 1) * (r + 1);
    return columns * 12;
}

struct SoloGame {
    TempDir tmp;
    std::optional<SoloServer> server;
    std::optional<GameSession> session;
    // Section -> vertex count of its opaque and water meshes, as the renderer would hold them.
    std::map<ChunkPos, size_t> meshes;
    FrameInput input;
    uint32_t view_distance = 2;

    // Starts the server on a fresh world (or the one already in the folder) and joins it.
    std::expected<void, std::string> join(uint32_t distance, const char* seed = "42", bool creative = false) {
        view_distance = distance;
        auto solo = start_solo_server(std::string(seed), tmp.path / "monde", creative, distance);
        if (!solo) return std::unexpected(solo.error());
        auto connection = connect_to_server(solo->handle.local_addr().to_string(), "Ana", solo->password, "jeton");
        if (!connection) return std::unexpected(connection.error());
        server.emplace(std::move(*solo));
        session.emplace(new_game_session(std::move(*connection)));
        return {};
    }

    // One frame, its mesh changes applied as the frame driver applies them; the sounds dropped.
    void frame(float dt) {
        std::vector<MeshUpdate> updates;
        update_game_session(*session, dt, input, true, updates);
        session->sounds.clear();
        for (auto& u : updates) {
            if (auto* r = std::get_if<mesh_update::Remove>(&u)) {
                meshes.erase(r->pos);
            } else {
                auto& up = std::get<mesh_update::Upload>(u);
                if (up.opaque.empty() && up.water.empty()) {
                    meshes.erase(up.pos);
                } else {
                    meshes[up.pos] = up.opaque.vertices.size() + up.water.vertices.size();
                }
            }
        }
    }

    // Every section the server streams has arrived, and every one whose neighbours are there
    // has its mesh: none waits, none is being built.
    bool all_meshed() const {
        const GameSession& s = *session;
        return s.movement_enabled && s.world.sections.size() >= streamed_sections(static_cast<int32_t>(view_distance)) &&
               count_meshable_sections(s.world) == 0;
    }

    // Frames until `done` holds or the time runs out; paced frames sleep to the next 1/60 s.
    template <typename Done>
    bool run_until(Done done, std::chrono::seconds limit, bool paced = false) {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + limit;
        auto next = steady_clock::now();
        while (!done()) {
            if (steady_clock::now() > deadline || session->status) return false;
            frame(1.0f / 60.0f);
            if (paced) {
                next += microseconds(16667);
                std::this_thread::sleep_until(next);
            } else {
                std::this_thread::sleep_for(microseconds(200));
            }
        }
        return true;
    }

    // Leaves as the client does: the session first (its connection closes), then the server,
    // which saves.
    void leave() {
        session.reset();
        if (server) stop_server(std::move(server->handle));
        server.reset();
    }
    ~SoloGame() { leave(); }
};

}  // namespace quervel::testing
