// The client's whole state of one game, and its once-a-frame update.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "client/game/client_world.h"
#include "client/game/mesh_update.h"
#include "client/game/sound_event.h"
#include "client/ui/ui_batch.h"
#include "common/block.h"
#include "common/chunk.h"
#include "common/item_stack.h"
#include "common/mob_kind.h"
#include "common/physics.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/util/channel.h"

namespace quervel {

struct Connection;  // client/net/connection.h
struct FrameInput;  // the window's input of one frame

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// Entity maps are keyed by the server's ids; each session hashes them with its own random key.
struct EntityIdHash {
    uint64_t key = 0;
    size_t operator()(uint32_t id) const noexcept;
};
template <typename T>
using EntityMap = std::unordered_map<uint32_t, T, EntityIdHash>;

struct RemotePlayer {
    std::string name;
    Vec3f position{};         // what is drawn
    Vec3f target_position{};  // last received
    float yaw = 0;
    Vec3f colour{};
};

struct DroppedItem {
    uint32_t state = 2;  // 2 lying, 1 being collected
    uint32_t collector = 0;
    Instant collected_at{};
    Vec3f position{};
    Vec3f target_position{};
    Block item = Block::Air;
    uint8_t count = 0;
};

struct ClientMob {
    std::optional<Instant> died_at;
    Vec3f position{};
    Vec3f target_position{};
    float yaw = 0;
    float target_yaw = 0;
    float walk_phase = 0;
    float hurt = 0;        // seconds of red tint left
    float call_timer = 0;  // seconds to the next idle call
    MobKind kind = MobKind::Pig;
    uint8_t shade = 0;  // picks a villager's colours
};

struct ClientProjectile {
    Vec3f position{};
    Vec3f velocity{};
    bool flag_a = false;  // falls
    bool flag_b = false;
};

struct Effect {
    Vec3f position{};
    Instant arrived{};
};

struct BossBar {
    MobKind kind = MobKind::Pig;
    uint8_t health = 0;
    uint8_t max_health = 0;
    std::optional<Instant> updated;
};

// What the pointer carries on an inventory screen.
namespace carry {
struct None {
    friend bool operator==(const None&, const None&) = default;
};
// A count taken from a slot, which itself stays unchanged until the count is placed.
struct FromSlot {
    uint32_t slot = 0;
    uint8_t count = 0;
    friend bool operator==(const FromSlot&, const FromSlot&) = default;
};
// An item of the creative catalogue.
struct CatalogueItem {
    Block item = Block::Air;
    friend bool operator==(const CatalogueItem&, const CatalogueItem&) = default;
};
}  // namespace carry
using Carry = std::variant<carry::None, carry::FromSlot, carry::CatalogueItem>;

struct ChatLine {
    std::string text;
    Instant arrived{};
};

struct RainColumn {
    int32_t height = 0;  // where rain stops
    bool snowy = false;
};

struct Breaking {
    bool active = false;
    BlockPos pos;
    float progress = 0;
};

inline constexpr size_t kChatHistory = 50;
inline constexpr float kEyeHeight = 1.62f;
// Neither a push nor the movement rules take the player beyond this many blocks per second on an axis.
inline constexpr float kMaxPlayerSpeed = 100.0f;

struct GameSession {
    // Connection. Both ends close when the session goes, which ends the writer thread.
    ChannelEnd<ClientMessage> outgoing;
    ChannelEnd<ServerMessage> incoming;
    bool connection_lost = false;

    ClientWorld world;

    // Player.
    std::string player_name = "Joueur";
    uint32_t player_id = 0;
    Vec3f position{0.5f, 80.0f, 0.5f};  // feet
    Vec3f velocity{};
    float half_width = 0.3f;
    float height = 1.8f;
    float yaw = 0;  // 0 looks towards -z
    float pitch = -0.1f;
    bool on_ground = false;
    bool in_water = false;
    bool flying = false;
    bool against_wall = false;
    bool was_on_ground = true;
    bool was_in_water = false;
    float step_accumulator = 0;
    float walked = 0;
    float peak_y = 0;
    float swim_timer = 0;
    Vec3f spawn_point{};
    Instant last_move_sent{};
    std::optional<Instant> last_space_press;
    float knockback_timer = 0;
    GameMode mode = GameMode::Survival;
    uint8_t health = 20;  // half-hearts
    uint8_t level = 0;
    uint32_t xp = 0;
    uint16_t quest = 0;
    bool welcomed = false;
    bool movement_enabled = false;

    // What the server shows of the others.
    EntityMap<RemotePlayer> players;
    EntityMap<DroppedItem> items;
    EntityMap<ClientMob> mobs;
    EntityMap<ClientProjectile> projectiles;
    std::vector<Effect> effects;
    BossBar boss;

    // Inventory and panels.
    Inventory inventory{};
    uint8_t hotbar_slot = 0;
    Carry carry;
    bool panel_open = false;
    uint8_t panel = 0;  // 0 bag, 1 crafting table, 2 trade, 3 container, 4 guide, 5 journal, 6 runes, 7 sheet, 8 map
    std::optional<std::vector<Slot>> container_slots;  // inventory-screen slots 36 and up
    uint8_t container_kind = 0;                        // 0 chest, 1 furnace
    float container_burn = 0;
    float container_progress = 0;
    std::optional<BlockPos> awaited_container;

    // Chat and texts.
    std::deque<ChatLine> chat;
    std::optional<std::string> chat_line;
    std::optional<std::string> death_text;
    std::optional<std::string> status;  // the game is over; the frame driver leaves with it
    std::optional<std::string> hover_text;
    std::array<float, 4> respawn_button{};  // x, y, width, height

    // Aim and actions.
    BlockPos target;
    BlockPos target_normal;
    uint8_t target_block = kEmptySlotByte;  // 255: nothing aimed
    Breaking breaking;
    float dig_sound_timer = 0;
    float use_cooldown = 0;
    float swing = 0;
    float bow_charge = 0;

    // Raised this frame; the frame driver hands them on and empties the list.
    std::vector<SoundEvent> sounds;

    // Clocks, weather and maps.
    Instant started{};
    float time_of_day = 0.3f;
    uint32_t view_distance = 8;
    uint8_t weather = 0;
    uint32_t frame_count = 0;
    float fps_window = 0;
    uint32_t fps = 0;
    float rain = 0;
    float flash = 0;
    float thunder_timer = 8.0f;
    std::vector<RainColumn> rain_columns;
    BlockPos rain_centre;
    float rain_timer = 0;
    std::vector<Rgba> minimap;
    BlockPos minimap_centre;
    float minimap_timer = 0;
    std::vector<Rgba> map_image;
    BlockPos map_centre;
    uint32_t map_row = 0;

    // Interface.
    std::array<float, 2> screen_size{1280.0f, 720.0f};
    float ui_scale = 1.0f;
    std::array<float, 2> mouse{};
    float mouse_sensitivity = 0.0024f;
    bool show_debug = false;
    bool hide_hud = false;

    uint64_t rng = 0x123456789abcdef1ull;  // xorshift64
};

// Takes over the connection's channels and flag.
GameSession new_game_session(Connection connection);
// The same from the two channels directly.
GameSession new_game_session(ChannelPtr<ClientMessage> outgoing, ChannelPtr<ServerMessage> incoming);

// One frame on the main thread: server messages, clocks and typed input, movement, picking and
// actions, animation, then meshing, whose renderer changes are appended to mesh_updates.
void update_game_session(GameSession& session, float dt, const FrameInput& input, bool input_active,
                         std::vector<MeshUpdate>& mesh_updates);

// One xorshift64 draw of the session's generator, in [0, 1).
float next_random(GameSession& session);

}  // namespace quervel
