// The left button attacks and digs, the right one uses, feeds, eats, places or draws the bow.
#include "client/game/play/actions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/input/panel_keys.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/game/play/picking.h"
#include "client/game/play/view.h"
#include "client/platform/keys.h"
#include "common/food.h"
#include "common/inventory.h"

namespace quervel {

namespace {

// Turns the mouse buttons into attacks, digging, placing, eating and bow shots, once a frame. It
// picks the creature under the crosshair, lets the left button act, and looks at the right one
// only if the left has not used up the frame. Block changes are applied to the local world at once
// and sent as messages. Both buttons share use_cooldown, while breaking and bow_charge carry
// digging and drawing from one frame to the next and are reset whenever the action is interrupted.
constexpr uint8_t kSwiftRune = 2;  // "Casse 50 % plus vite"
// Divides the digging time: 1.5 seconds become 1.
constexpr float kSwiftFactor = 1.5f;

Vec3f centre(BlockPos p) {
    return {static_cast<float>(p.x) + 0.5f, static_cast<float>(p.y) + 0.5f, static_cast<float>(p.z) + 0.5f};
}

BlockPos offset(BlockPos p, BlockPos d) { return {p.x + d.x, p.y + d.y, p.z + d.z}; }

bool aiming_at_block(const GameSession& s) { return s.target_block != kEmptySlotByte; }

Block aimed_block(const GameSession& s) { return block_from_byte(s.target_block); }

std::optional<Block> held_item(const GameSession& s) {
    // The remainder keeps the index within the hotbar whatever the stored number is.
    const Slot& slot = s.inventory[s.hotbar_slot % kHotbarSlots];
    return slot ? std::optional(slot->item) : std::nullopt;
}

void sound(GameSession& s, SoundKind kind) { s.sounds.push_back(plain_sound(kind)); }

float creature_reach(const GameSession& s) {
    // The aimed block limits how far a creature can be picked, so that one standing behind it is
    // not hit. The limit is the distance to the block's centre, never more than the block reach.
    if (!aiming_at_block(s)) return kBlockReach;
    const Vec3f eye = eye_position(s), c = centre(s.target);
    return std::min(std::hypot(c[0] - eye[0], c[1] - eye[1], c[2] - eye[2]), kBlockReach);
}

void dig(GameSession& s, float dt) {
    if (s.mode == GameMode::Creative) return;  // creative breaks in the caller
    std::optional<float> seconds = dig_speed(aimed_block(s), held_item(s));
    // No digging time means that the block cannot be dug with what is held, so earlier progress is
    // lost.
    if (!seconds) {
        s.breaking.active = false;
        return;
    }
    const Slot& held = s.inventory[s.hotbar_slot % kHotbarSlots];
    if (held && stack_rune(*held) == kSwiftRune) *seconds /= kSwiftFactor;
    // Progress is a share of the whole, from 0 to 1. At 1 second and dt = 0.05 each frame adds
    // 0.05, so the block breaks after about twenty frames.
    float progress = dt / *seconds;
    // Only the same cell keeps its progress; aiming at another block starts again from this
    // frame's share.
    if (s.breaking.active && s.breaking.pos == s.target) progress += s.breaking.progress;
    if (progress >= 1.0f) {
        break_block(s, s.target);
        s.breaking.active = false;
        return;
    }
    s.breaking = {true, s.target, progress};
    // The timer is not reset when the target changes, so sweeping over blocks does not make a
    // sound for each.
    s.dig_sound_timer -= dt;
    if (s.dig_sound_timer <= 0.0f) {
        s.dig_sound_timer = kDigSoundSeconds;
        s.sounds.push_back(sound_at(SoundKind::Dig, centre(s.target), block_material(aimed_block(s))));
    }
}

// Returns whether the button's work is done for this frame (the right button is not looked at).
bool left_button(GameSession& s, const FrameInput& input, float dt, std::optional<uint32_t> creature) {
    // Attacks need a fresh click each time. Holding the button on a creature does nothing more,
    // but still ends the frame so that the block behind is not dug.
    if (input.left_grab_clicked) {
        s.swing = 1.0f;
        if (creature) {
            s.outgoing.send(client_msg::Attack{*creature, s.hotbar_slot});
            s.breaking.active = false;
            return true;
        }
        if (!aiming_at_block(s)) sound(s, SoundKind::Swish);
    } else if (creature && input.left_held) {
        s.breaking.active = false;
        return true;
    }
    if (!input.left_held || !aiming_at_block(s)) {
        s.breaking.active = false;
        return false;
    }
    if (s.mode == GameMode::Creative) {
        // A click breaks at once, whatever the cooldown; a held button repeats only when it has
        // run out. Comparing with exactly zero works because update_actions clamps it there.
        if (input.left_grab_clicked || s.use_cooldown == 0.0f) {
            break_block(s, s.target);
            s.use_cooldown = kUseCooldown;
        }
    } else {
        dig(s, dt);
    }
    return false;
}

// The right button on a usable block; returns whether it was one.
bool use_block(GameSession& s) {
    const Block b = aimed_block(s);
    // A block without a hint text is not usable, so giving a block a hint also makes it react to
    // the right button.
    if (!aiming_at_block(s) || block_hint(b).empty()) return false;
    // The crafting and rune tables hold no contents to wait for, so their panels open at once and
    // no message is sent.
    if (b == Block::CraftingTable) {
        open_panel(s, panels::CraftingTable);
        return true;
    }
    if (b == Block::RuneTable) {
        open_panel(s, panels::Runes);
        return true;
    }
    // The server's contents open the chest or furnace panel when they come.
    if (b == Block::Furnace || b == Block::Chest || b == Block::LootChest || b == Block::Barrel)
        s.awaited_container = s.target;
    s.outgoing.send(client_msg::UseBlock{s.target, s.hotbar_slot});
    sound(s, SoundKind::Click);
    return true;
}

// The blocks that a placed one may overwrite.
bool receives_placement(Block b) {
    using enum Block;
    return b == Air || b == Water || b == TallGrass || b == PaleGrass || b == Reeds || b == Kelp;
}

void place(GameSession& s, const FrameInput& input) {
    if (!input.right_grab_clicked && s.use_cooldown != 0.0f) return;
    BlockPos cell = s.target;
    if (!aiming_at_block(s)) return;
    // Tall grass is replaced where it stands; for other blocks the new one goes in the cell
    // against the aimed face.
    if (aimed_block(s) != Block::TallGrass) cell = offset(s.target, s.target_normal);
    const std::optional<Block> held = held_item(s);
    const std::optional<Block> placed = held ? placed_block(*held) : std::nullopt;
    s.use_cooldown = kUseCooldown;  // placed or not
    if (!placed) return;
    const BlockPos below{cell.x, cell.y - 1, cell.z};
    // The cell must be free, a solid block must not cover the player, the block below must support
    // it, and the aim must have a face: a zero normal gives no side to build on.
    const bool fits = receives_placement(block_at(s.world, cell)) &&
                      (!is_solid(*placed) || !player_overlaps_cell(s.position, s.half_width, s.height, cell)) &&
                      can_stay_at(*placed, block_at(s.world, below)) && s.target_normal != BlockPos{0, 0, 0};
    if (!fits) return;
    set_block(s.world, cell, *placed);
    s.outgoing.send(client_msg::PlaceBlock{cell, s.hotbar_slot});
    // Creative places without using up the stack.
    if (s.mode == GameMode::Survival) take_from_slot(s.inventory, s.hotbar_slot, 1);
    s.sounds.push_back(sound_at(SoundKind::Place, centre(cell), block_material(*placed)));
}

// Called with the button held or just released. Holding raises the charge to at most 1, and the
// first frame without it shoots with what was reached. A charge of zero shoots nothing.
void bow(GameSession& s, const FrameInput& input, float dt) {
    if (input.right_held) {
        s.bow_charge = std::min(s.bow_charge + dt / kFullDrawSeconds, 1.0f);
        return;
    }
    if (s.bow_charge <= 0.0f) return;
    const Vec3f d = look_direction(s.yaw, s.pitch);
    s.outgoing.send(client_msg::Shoot{s.hotbar_slot, d[0], d[1], d[2], s.bow_charge});
    sound(s, SoundKind::Shoot);
    s.bow_charge = 0;
}

bool is_hoe(Block item) {
    const auto tool = tool_info(item);
    return tool && tool->tool_class == kHoe;
}

void right_button(GameSession& s, const FrameInput& input, float dt, std::optional<uint32_t> creature) {
    const std::optional<Block> h = held_item(s);
    const bool shift = key_held(input, key::ShiftLeft) || key_held(input, key::ShiftRight);
    const bool holding_bow = h == Block::Bow;
    // On a click the order sets the priority: the creature, then a usable block, the hoe, the bow,
    // food, and placing last. Each one that applies ends the frame.
    if (input.right_grab_clicked) {
        if (creature) {
            // An id that is not among the mobs falls through to the block actions.
            if (auto it = s.mobs.find(*creature); it != s.mobs.end()) {
                if (is_feedable(it->second.kind) && h && is_feed_item(*h)) {
                    s.outgoing.send(client_msg::FeedMob{*creature, s.hotbar_slot});
                    sound(s, SoundKind::Pop);
                    s.swing = 1.0f;
                    return;
                }
                if (it->second.kind == MobKind::Villager) {
                    open_panel(s, panels::Trade);
                    return;
                }
            }
        }
        // Shift skips the block's own use, which lets the player build against a chest or a table.
        if (!shift && use_block(s)) return;
        if (h) {
            const Block b = aimed_block(s);
            if (aiming_at_block(s) && (b == Block::Grass || b == Block::Dirt) && is_hoe(*h)) {
                s.outgoing.send(client_msg::UseBlock{s.target, s.hotbar_slot});
                s.sounds.push_back(sound_at(SoundKind::Dig, centre(s.target), 1));
                s.swing = 1.0f;
                return;
            }
            if (holding_bow) return bow(s, input, dt);
        }
        // Reached on a click without a bow, so a draw begun before switching items is dropped and
        // not shot.
        s.bow_charge = 0;
        if (h && is_food(*h)) {
            // At full health the click is used up without eating, and nothing is sent.
            if (s.health >= max_health(s.level)) return;
            s.outgoing.send(client_msg::Eat{s.hotbar_slot});
            sound(s, SoundKind::Crunch);
            s.swing = 1.0f;
            return;
        }
    } else if (holding_bow) {
        // Must run with the button up as well, because that is how bow sees the release.
        return bow(s, input, dt);
    } else {
        s.bow_charge = 0;
    }
    // Also runs on later frames while the button is held; place paces the repeats with
    // use_cooldown.
    if (input.right_held) place(s, input);
}

}  // namespace

// The group number passed along with dig, place and break sounds. Blocks not listed fall into
// group 3, so a new soft or wooden block needs its case here.
uint8_t block_material(Block block) {
    using enum Block;
    switch (block) {
        case Grass: case Clay: case TallGrass: case RedFlower: case YellowFlower: case Wheat0: case Wheat1:
        case Wheat2: case Wheat3: case Mushroom: case PaleGrass: case GloomMoss: case Reeds: case Kelp: return 0;
        case Dirt: case Farmland: case Mud: return 1;
        case Gravel: return 2;
        case OakLog: case OakPlanks: case PineLog: case Torch: case CraftingTable: case Chest: case DarkPlanks:
        case Bookshelf: case PaleLog: case LootChest: case RuneTable: case DoorClosed: case DoorOpen: case LeverOff:
        case LeverOn: case Crate: case Barrel: case PalePlanks: return 4;
        case Sand: case Sandstone: return 5;
        case Snow: case SnowGrass: case Wool: case Bed: case Thatch: case RedWool: case YellowWool: case BlueWool:
        case GlowCap: case HayBale: case GreenWool: case PurpleWool: return 6;
        case Glass: case Lantern: case LightCrystal: case LampOff: case LampOn: case Coral: case StainedGlass: return 7;
        case OakLeaves: case PineLeaves: case AutumnLeaves: return 8;
        default: return 3;
    }
}

bool player_overlaps_cell(Vec3f p, float hw, float h, BlockPos c) {
    const Vec3f lo = {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
    return p[0] - hw < lo[0] + 1 && p[0] + hw > lo[0] && p[1] < lo[1] + 1 && p[1] + h > lo[1] &&
           p[2] - hw < lo[2] + 1 && p[2] + hw > lo[2];
}

void break_block(GameSession& session, BlockPos pos) {
    // Read before the cell becomes air, since the sound needs the old block's material.
    const Block before = block_at(session.world, pos);
    session.sounds.push_back(sound_at(SoundKind::Break, centre(pos), block_material(before)));
    set_block(session.world, pos, Block::Air);
    session.outgoing.send(client_msg::BreakBlock{pos, session.hotbar_slot});
}

void update_actions(GameSession& session, const FrameInput& input, float dt, const Aim& aim, bool input_active) {
    // Runs down even while a panel is open, and stops at exactly zero.
    session.use_cooldown = std::max(session.use_cooldown - dt, 0.0f);
    const bool has_input = input_active && !session.chat_line && !session.panel_open && !session.death_text;
    // Losing input drops the draw without shooting and forgets digging progress, so nothing
    // resumes when the panel or the chat closes.
    if (!has_input) {
        session.breaking.active = false;
        session.bow_charge = 0;
        return;
    }
    const std::optional<uint32_t> creature = pick_entity(session, aim.direction, creature_reach(session));
    if (left_button(session, input, dt, creature)) return;
    right_button(session, input, dt, creature);
}

}  // namespace quervel
