// The heads-up display's cost per frame at 1280 × 720: in play with the chat full, with the bag
// open under the pointer, with the map open, and with server texts of a megabyte each. The batch
// keeps its capacity between frames; the map is also drawn into a fresh batch each frame, which
// adds the allocator's page faults.
#include <benchmark/benchmark.h>

#include <string>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/hud/hud.h"

namespace quervel {
namespace {

constexpr float kW = 1280, kH = 720;

GameSession playing() {
    GameSession s = new_game_session(make_channel<ClientMessage>(), make_channel<ServerMessage>());
    s.welcomed = s.movement_enabled = true;
    s.level = 40;
    s.health = 37;
    s.xp = 300;
    s.quest = 5;
    for (int i = 0; i < kInventorySlots; ++i)
        s.inventory[i] = ItemStack{static_cast<Block>(1 + i * 4), static_cast<uint8_t>(1 + i)};
    s.minimap.assign(49 * 49, Rgba{0.3f, 0.6f, 0.3f, 1});
    for (uint32_t id = 0; id < 40; ++id) {
        ClientMob& m = s.mobs[id];
        m.kind = static_cast<MobKind>(id % kMobKinds);
        m.position = {static_cast<float>(id % 9) * 4 - 16, 64, static_cast<float>(id / 9) * 4 - 10};
    }
    for (uint32_t id = 100; id < 104; ++id) {
        s.players[id].name = "Voisin " + std::to_string(id);
        s.players[id].position = {static_cast<float>(id - 100) * 3 - 5, 64, -12};
    }
    s.show_debug = true;
    s.hover_text = "Clic droit : ouvrir";
    return s;
}

// Frames into one batch that keeps its capacity, as a frame loop that reuses it would.
void draw_frames(benchmark::State& state, GameSession& s) {
    const Instant now = Clock::now();
    UiBatch batch;
    for (auto _ : state) {
        batch.vertices.clear();
        batch.indices.clear();
        draw_hud_at(s, batch, kW, kH, 1, now);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(batch.vertices.size());
}

GameSession with_map() {
    GameSession s = playing();
    s.panel_open = true;
    s.panel = panels::Map;
    s.map_image.assign(113 * 113, Rgba{0.3f, 0.6f, 0.3f, 1});
    return s;
}

void BM_draw_hud_chat_full(benchmark::State& state) {
    GameSession s = playing();
    const Instant now = Clock::now();
    for (int i = 0; i < 50; ++i) s.chat.push_back({"<Voisin> une ligne de discussion assez longue pour la boîte", now});
    s.chat_line = "je tape encore";
    draw_frames(state, s);
}
BENCHMARK(BM_draw_hud_chat_full)->Unit(benchmark::kMicrosecond);

void BM_draw_hud_open_panel(benchmark::State& state) {
    GameSession s = playing();
    s.panel_open = true;
    s.panel = panels::Bag;
    s.screen_size = {kW, kH};
    const InventoryLayout layout = inventory_layout(s);
    s.mouse = {layout.entries.back().x + 4, layout.entries.back().y + 4};
    draw_frames(state, s);
}
BENCHMARK(BM_draw_hud_open_panel)->Unit(benchmark::kMicrosecond);

void BM_draw_hud_map(benchmark::State& state) {
    GameSession s = with_map();
    draw_frames(state, s);
}
BENCHMARK(BM_draw_hud_map)->Unit(benchmark::kMicrosecond);

void BM_draw_hud_map_fresh_batch(benchmark::State& state) {
    GameSession s = with_map();
    const Instant now = Clock::now();
    size_t vertices = 0;
    for (auto _ : state) {
        UiBatch batch;
        draw_hud_at(s, batch, kW, kH, 1, now);
        benchmark::DoNotOptimize(batch.vertices.data());
        vertices = batch.vertices.size();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_draw_hud_map_fresh_batch)->Unit(benchmark::kMicrosecond);

// A death message, eight chat lines and a name tag of a megabyte each: only what fits is drawn.
void BM_draw_hud_megabyte_texts(benchmark::State& state) {
    GameSession s = playing();
    const Instant now = Clock::now();
    const std::string huge(1 << 20, 'W');
    for (int i = 0; i < 8; ++i) s.chat.push_back({huge, now});
    s.death_text = huge;
    s.players[100].name = huge;
    draw_frames(state, s);
}
BENCHMARK(BM_draw_hud_megabyte_texts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quervel
