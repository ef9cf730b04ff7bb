// What each server message does to the client's game session.
#include "client/game/server_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/game/game_session.h"
#include "client/game/input/chat_line.h"
#include "client/game/input/panel_keys.h"
#include "client/game/play/actions.h"
#include "client/mesh/mesher.h"
#include "client/net/connection.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// Applies the server's messages to the session. apply_server_messages takes a bounded number from
// the incoming queue each frame, and std::visit hands each to the apply overload for its type,
// which changes the session directly and may queue sounds. Moves of other players, items and
// creatures set a target position and leave the current one alone; those for an unknown id are
// dropped. Collected items and dead creatures are only marked, and animate_world erases them
// later. Messages that replace inventory or container slots also recheck what is being carried.
constexpr Vec3f kPlayerColours[6] = {
    {0.85f, 0.32f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.70f, 0.20f},
    {0.45f, 0.75f, 0.35f}, {0.65f, 0.40f, 0.80f}, {0.20f, 0.70f, 0.70f},
};
constexpr int32_t kMaxViewDistance = 32;

Vec3f block_centre(BlockPos p) {
    return {static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f, static_cast<float>(p.z) + 0.5f};
}

void send(GameSession& session, ClientMessage message) {
    session.outgoing->send(std::move(message));  // a writer that has ended is not an error
}

// Runes of 5 and more read as none.
void normalise_runes(std::vector<Slot>& slots) {
    for (Slot& slot : slots)
        if (slot) slot->rune = stack_rune(*slot);
}

// The carry names a slot and a count, not a stack, so it has to be rechecked whenever slots are
// replaced.
void revalidate_carry(GameSession& session) {
    auto* from = std::get_if<carry::FromSlot>(&session.carry);
    if (from == nullptr) return;
    const Slot* slot = nullptr;
    // Numbers from kInventorySlots up belong to the container: with 36 inventory slots, slot 40 is
    // container slot 4.
    if (from->slot < kInventorySlots) {
        slot = &session.inventory[from->slot];
    } else if (session.container_slots && from->slot - kInventorySlots < session.container_slots->size()) {
        slot = &(*session.container_slots)[from->slot - kInventorySlots];
    }
    if (slot == nullptr || !*slot) {
        session.carry = carry::None{};
        return;
    }
    // Only lowered, not raised: 10 carried from a stack that now holds 6 becomes 6.
    from->count = std::min(from->count, (*slot)->count);
}

void insert_section(GameSession& session, server_msg::ChunkData& m) {
    const ChunkPos pos{m.pos.x, m.pos.y, m.pos.z};
    // This check is also why pos.y + dy below needs no wrapping add, as x and z do.
    if (!chunk_y_in_range(pos)) return;
    auto decoded = decode_chunk(m.blob);
    if (!decoded) return;
    decoded->may_hold_light_sources = holds_light_sources(decoded->chunk);
    ClientWorld& world = session.world;
    // Read now, because the next line moves the decoded section away.
    const uint16_t non_air = decoded->non_air;
    world.sections.insert_or_assign(pos, std::make_shared<DecodedChunk>(std::move(*decoded)));
    // Marks the section itself and up to 26 neighbours, diagonal ones included, but only those the
    // client holds.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const ChunkPos n{wrap_add(pos.x, dx), pos.y + dy, wrap_add(pos.z, dz)};
                if (world.sections.contains(n)) world.dirty.insert(n);
            }
    if (non_air != 0) mark_sections_below_dirty(world, pos, 4);
}

void change_block(GameSession& session, const server_msg::BlockChange& m) {
    // Read before set_block overwrites it, as the sounds compare old and new.
    const Block old = block_at(session.world, m.pos);
    const bool held = session.world.sections.contains(chunk_pos_of(m.pos.x, m.pos.y, m.pos.z));
    // A change that matches what the client holds, such as a block it already broke itself, makes
    // no second sound.
    if (old != m.block && held) {
        const Vec3f at = block_centre(m.pos);
        // Water replacing stone sounds as stone breaking; water turning to air is silent.
        if (m.block != Block::Air && m.block != Block::Water) {
            session.sounds.push_back(sound_at(SoundKind::Place, at, block_material(m.block)));
        } else if (old != Block::Air && old != Block::Water && !is_item(old)) {
            session.sounds.push_back(sound_at(SoundKind::Break, at, block_material(old)));
        }
    }
    set_block(session.world, m.pos, m.block);
}

// A position that is not a number would leave the player stuck wherever it pointed.
bool finite_position(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

void apply(GameSession& s, server_msg::Welcome& m) {
    s.player_id = m.player_id;
    if (finite_position(m.x, m.y, m.z)) {
        s.position = {m.x, m.y, m.z};
        s.spawn_point = {m.x, m.y, m.z};
    }
    s.velocity = {};
    s.half_width = 0.3f;
    s.height = 1.8f;
    s.on_ground = s.in_water = s.flying = s.against_wall = false;
    s.mode = m.mode;
    s.time_of_day = m.time_of_day;
    // Clamped before the cast, which would turn -1 into over four billion.
    s.view_distance = static_cast<uint32_t>(std::clamp(m.view_distance, 0, kMaxViewDistance));
    // One half of the movement gate; the other is the sections around the player.
    s.welcomed = true;
    if (!m.motd.empty()) push_chat_line(s, std::move(m.motd));
}

void apply(GameSession& s, server_msg::Disconnect& m) { s.status = std::move(m.reason); }
void apply(GameSession& s, server_msg::ChunkData& m) { insert_section(s, m); }
void apply(GameSession& s, server_msg::BlockChange& m) { change_block(s, m); }

void apply(GameSession& s, server_msg::PlayerJoined& m) {
    const Vec3f at{m.x, m.y, m.z};
    // Position and target start equal, so the player appears at rest. Colours repeat every six
    // ids: id 8 gets the third one.
    s.players.insert_or_assign(m.id, RemotePlayer{std::move(m.name), at, at, 0.0f, kPlayerColours[m.id % 6]});
}

void apply(GameSession& s, server_msg::PlayerLeft& m) { s.players.erase(m.id); }

void apply(GameSession& s, server_msg::PlayerMoved& m) {
    auto it = s.players.find(m.id);
    if (it == s.players.end()) return;
    it->second.target_position = {m.x, m.y, m.z};
    it->second.yaw = m.yaw;
}

void apply(GameSession& s, server_msg::SetPosition& m) {
    if (!finite_position(m.x, m.y, m.z)) return;
    s.position = {m.x, m.y, m.z};
    // The old speed would carry the player away from the new place.
    s.velocity = {};
}

void apply(GameSession& s, server_msg::SetGameMode& m) {
    s.mode = m.mode;
    if (m.mode == GameMode::Survival) s.flying = false;
}

void apply(GameSession& s, server_msg::Chat& m) {
    // An empty sender leaves the text without a name in front.
    push_chat_line(s, m.sender.empty() ? std::move(m.text) : fmt::format("<{}> {}", m.sender, m.text));
}

void apply(GameSession& s, server_msg::SetTime& m) { s.time_of_day = m.time_of_day; }

void apply(GameSession& s, server_msg::Inventory& m) {
    // Always the 36 slots: a longer list is cut, a shorter one padded with empty slots.
    m.slots.resize(kInventorySlots);
    normalise_runes(m.slots);
    std::copy(m.slots.begin(), m.slots.end(), s.inventory.begin());
    // After the copy, so that the carry is checked against the new stacks.
    revalidate_carry(s);
}

void apply(GameSession& s, server_msg::ItemSpawned& m) {
    const Vec3f at{m.x, m.y, m.z};
    // The 2 marks an item lying in the world; the empty Instant is its unset collection time.
    s.items.insert_or_assign(m.id, DroppedItem{2, 0, Instant{}, at, at, m.item, m.count});
}

void apply(GameSession& s, server_msg::ItemMoved& m) {
    auto it = s.items.find(m.id);
    if (it != s.items.end()) it->second.target_position = {m.x, m.y, m.z};
}

void apply(GameSession& s, server_msg::ItemRemoved& m) {
    auto it = s.items.find(m.id);
    if (it == s.items.end()) return;
    // Without a collector the item vanishes at once; with one it stays in state 1 until
    // animate_world drops it after 180 ms.
    if (!m.collector) {
        s.items.erase(it);
        return;
    }
    DroppedItem& item = it->second;
    item.state = 1;
    item.collector = *m.collector;
    item.collected_at = Clock::now();
    // The player's own pickup sounds without a place, another player's at the item.
    s.sounds.push_back(*m.collector == s.player_id ? plain_sound(SoundKind::Pop)
                                                   : sound_at(SoundKind::Pop, item.position));
}

void apply(GameSession& s, server_msg::MobSpawned& m) {
    const float r = next_random(s);
    const Vec3f at{m.x, m.y, m.z};
    ClientMob mob;
    mob.position = mob.target_position = at;
    mob.yaw = mob.target_yaw = m.yaw;
    // A random start keeps creatures spawned together from calling together: an r of 0.5 gives 8.
    mob.call_timer = 3.0f + 10.0f * r;
    mob.kind = m.kind;
    // The top byte of a product that wraps at 32 bits, so an id keeps its shade and neighbouring
    // ids can differ widely: 1 gives 158, 2 gives 60.
    mob.shade = static_cast<uint8_t>((m.id * 0x9E3779B1u) >> 24);
    s.mobs.insert_or_assign(m.id, mob);
}

void apply(GameSession& s, server_msg::MobMoved& m) {
    auto it = s.mobs.find(m.id);
    if (it == s.mobs.end()) return;
    it->second.target_position = {m.x, m.y, m.z};
    it->second.target_yaw = m.yaw;
}

void apply(GameSession& s, server_msg::MobHurt& m) {
    auto it = s.mobs.find(m.id);
    if (it == s.mobs.end()) return;
    ClientMob& mob = it->second;
    mob.hurt = 0.35f;
    s.sounds.push_back(sound_at(SoundKind::Thump, mob.position));
    s.sounds.push_back(sound_at(SoundKind::CreatureHurt, mob.position, static_cast<uint8_t>(mob.kind)));
}

void apply(GameSession& s, server_msg::MobRemoved& m) {
    // Gone without dying means no delay; a dead creature stays, with died_at set, for 600 ms.
    if (!m.died) {
        s.mobs.erase(m.id);
        return;
    }
    auto it = s.mobs.find(m.id);
    if (it == s.mobs.end()) return;
    ClientMob& mob = it->second;
    mob.died_at = Clock::now();
    if (mob.kind == MobKind::Zombie) {
        const Vec3f above{mob.position[0], mob.position[1] + 1.0f, mob.position[2]};
        s.sounds.push_back(sound_at(SoundKind::DeathGroan, above));
    }
}

void apply(GameSession& s, server_msg::SetHealth& m) {
    s.health = m.health;
    // Clearing the text also gives the movement keys back, as read_keys checks it.
    if (m.health != 0) s.death_text.reset();
}

void apply(GameSession& s, server_msg::Knockback& m) {
    // A push that is not finite is ignored, and none may send the player flying beyond reason.
    if (std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z)) {
        const Vec3f push{m.x, m.y, m.z};
        for (int i = 0; i < 3; ++i)
            s.velocity[i] = std::clamp(s.velocity[i] + push[i], -kMaxPlayerSpeed, kMaxPlayerSpeed);
    }
    s.on_ground = false;
    s.knockback_timer = 0.45f;
    s.sounds.push_back(plain_sound(SoundKind::Knock));
}

void apply(GameSession& s, server_msg::Died& m) {
    s.death_text = std::move(m.message);
    // Panel 3 is the container's. It is tested before close_panel runs, so that the server is told
    // of the closing.
    if (s.panel == 3) send(s, client_msg::CloseContainer{});
    close_panel(s);
    s.chat_line.reset();
}

void apply(GameSession& s, server_msg::ContainerContents& m) {
    // Contents the player asked for open the panel; others only refresh a container panel that is
    // already open, or are dropped.
    if (s.awaited_container && *s.awaited_container == m.pos) {
        s.awaited_container.reset();
        s.panel = 3;
        s.panel_open = true;
        s.carry = carry::None{};
    } else if (s.panel != 3) {
        return;
    }
    normalise_runes(m.slots);
    s.container_slots = std::move(m.slots);
    s.container_burn = m.burn;
    s.container_progress = m.progress;
    s.container_kind = m.kind;
    // The carry may point into the slots just replaced.
    revalidate_carry(s);
}

void apply(GameSession& s, server_msg::BossStatus& m) { s.boss = {m.kind, m.health, m.max, Clock::now()}; }

void apply(GameSession& s, server_msg::SetLevel& m) {
    // A level that arrives before movement is on is set without sound, as is an equal or lower
    // one.
    if (m.level > s.level && s.welcomed && s.movement_enabled) {
        s.sounds.push_back(plain_sound(SoundKind::Pop));
        s.sounds.push_back(plain_sound(SoundKind::Crunch));
    }
    s.level = m.level;
    s.xp = m.xp;
}

void apply(GameSession& s, server_msg::SetQuest& m) { s.quest = m.quest; }
void apply(GameSession& s, server_msg::SetWeather& m) { s.weather = m.weather; }

void apply(GameSession& s, server_msg::Projectile& m) {
    const Vec3f at{m.x, m.y, m.z};
    s.projectiles.insert_or_assign(m.id, ClientProjectile{at, {m.vx, m.vy, m.vz}, m.arrow, m.by_creature});
    if (m.by_creature) s.sounds.push_back(sound_at(SoundKind::Swish, at));
}

void apply(GameSession& s, server_msg::ProjectileRemoved& m) {
    auto it = s.projectiles.find(m.id);
    if (it == s.projectiles.end()) return;
    // Queued before the erase, which would leave the iterator invalid.
    s.sounds.push_back(sound_at(SoundKind::Thump, it->second.position));
    s.projectiles.erase(it);
}

void apply(GameSession& s, server_msg::EffectAt& m) {
    const Vec3f at{m.x, m.y, m.z};
    s.effects.push_back({at, Clock::now()});
    // The 3 is stone in the numbering of block_material.
    s.sounds.push_back(sound_at(SoundKind::Land, at, 3));
}

void apply(GameSession& s, server_msg::ContainerClosed&) {
    if (s.panel != 3) return;
    send(s, client_msg::CloseContainer{});
    close_panel(s);
}

}  // namespace

void apply_server_message(GameSession& session, ServerMessage message) {
    // The message is held by value, so a handler can move its strings and slots out.
    std::visit([&](auto& m) { apply(session, m); }, message);
}

void apply_server_messages(GameSession& session) {
    // The cap bounds the work of one frame; what is left waits in the queue.
    for (int n = 0; n < kMessagesPerFrame; ++n) {
        auto message = session.incoming->try_receive();
        if (!message) {
            // Closed and drained: every message the reader sent has been applied.
            if (session.incoming->finished()) session.connection_lost = true;
            break;
        }
        apply_server_message(session, std::move(*message));
    }
    // A reason given by a Disconnect is kept; the general text fills in only when there is none.
    if (session.connection_lost && !session.status) session.status = std::string(kConnectionLostText);
}

}  // namespace quervel
