// Chests and furnaces: smelting over time, transfers against the inventory, the "containers.txt" line.
#include "common/container.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "common/inventory.h"
#include "common/smelting.h"
#include "common/util/numeric.h"
#include "common/util/words.h"

namespace quervel {
namespace {

// Runs furnaces over time, moves stacks between an inventory and a container, and turns a
// container into a line of text and back. Two lookups, what a kind smelts into and how long it
// burns, serve both the tick, which lights the fire and makes the product, and the transfers,
// which decide what a furnace slot lets in. Transfers touch slots alone; the burn and cook timers
// advance in the tick, called repeatedly with the time passed. Reading a line starts from
// container_new, so the slot list has its full size before stacks are placed.
bool smelts(Block kind) { return smelt_product(kind).has_value(); }
bool is_fuel(Block kind) { return fuel_seconds(kind).has_value(); }

// Takes one item; a count of 0 or 1 empties the slot, so a stray zero count never wraps.
void take_one(Slot& slot) {
    // The slot must hold a stack: its count is read without a check.
    if (slot->count <= 1) {
        slot.reset();
        return;
    }
    slot = ItemStack{slot->item, static_cast<uint8_t>(slot->count - 1), 0, 0};
}

// What a furnace slot (numbered in the container) lets in.
bool furnace_accepts(size_t index, Block kind) {
    if (index == kFurnaceInput) return smelts(kind);
    if (index == kFurnaceFuel) return is_fuel(kind);
    // The output slot takes nothing from a transfer; furnace_tick fills it.
    return false;
}

}  // namespace

Container container_new(ContainerKind kind) {
    Container c;
    c.kind = kind;
    // Every slot exists from the start, empty: furnace_tick refuses a list shorter than three, and
    // the text reader checks slot numbers against this size.
    c.slots.assign(kind == ContainerKind::Chest ? kChestSlots : kFurnaceSlots, std::nullopt);
    return c;
}

std::optional<float> fuel_seconds(Block kind) {
    // A kind listed here is also let into the fuel slot, through is_fuel. Against 5 seconds of
    // cooking, coal lasts for 8 items and a log for 3.
    switch (kind) {
        case Block::OakLog:
        case Block::PineLog: return 15.0f;
        case Block::OakPlanks: return 7.5f;
        case Block::Stick: return 2.5f;
        case Block::Coal: return 40.0f;
        default: return std::nullopt;
    }
}

bool furnace_tick(Container& c, float dt) {
    if (c.kind != ContainerKind::Furnace || c.slots.size() < kFurnaceSlots) return false;
    // The fire burns down before anything else is looked at, so a lit furnace with nothing to cook
    // still loses its burn time.
    c.burn_left = std::max(0.0f, c.burn_left - dt);
    Slot& input = c.slots[kFurnaceInput];
    Slot& fuel = c.slots[kFurnaceFuel];
    Slot& output = c.slots[kFurnaceOutput];

    const std::optional<Block> product = input ? smelt_product(input->item) : std::nullopt;
    if (!product) {
        c.cook_progress = 0.0f;
        return false;
    }
    // At or over the limit: a count read from a file can exceed it, and must not wrap.
    if (output && (output->item != *product || output->count >= max_stack(*product))) {
        c.cook_progress = 0.0f;
        return false;
    }
    bool lit = false;
    // Fuel is taken only here, after the product and the room for it are certain, so a blocked
    // furnace never lights a new piece.
    if (c.burn_left <= 0.0f) {
        const std::optional<float> seconds = fuel ? fuel_seconds(fuel->item) : std::nullopt;
        if (!seconds) {
            c.cook_progress = 0.0f;
            return false;
        }
        take_one(fuel);
        c.burn_left = c.burn_total = *seconds;
        lit = true;
    }
    // Progress survives a relight: two sticks of 2.5 seconds each can finish one 5 second item.
    c.cook_progress += dt;
    // No item is finished yet, but lighting has taken a piece of fuel, and that alone is a change
    // of slots to report.
    if (c.cook_progress < kCookSeconds) return lit;

    // Time beyond the limit is dropped, and one call makes at most one item however large dt is.
    c.cook_progress = 0.0f;
    take_one(input);
    output = ItemStack{*product, static_cast<uint8_t>(output ? output->count + 1 : 1), 0, 0};
    return true;
}

bool transfer_slot(Inventory& inv, bool is_furnace, std::span<Slot> container_slots, size_t from, size_t to,
                   uint8_t amount) {
    const size_t total = kContainerSlotBase + container_slots.size();
    if (from >= total || to >= total) return false;
    // One numbering over two lists: with 36 inventory slots, 5 is inventory slot 5 and 37 is
    // container slot 1, the fuel slot of a furnace.
    auto at = [&](size_t i) -> Slot& {
        return i < kContainerSlotBase ? inv[i] : container_slots[i - kContainerSlotBase];
    };
    const Slot& source = at(from);
    if (!source) return false;
    if (is_furnace && to >= kContainerSlotBase && !furnace_accepts(to - kContainerSlotBase, source->item))
        return false;
    if (is_furnace && from >= kContainerSlotBase) {
        // A swap would put the destination's kind into the furnace slot it came from.
        const Slot& dest = at(to);
        // Moving coal from the fuel slot onto bread would bring the bread back as fuel, so it is
        // refused. From the output slot any differing kind is refused, while an empty slot or a
        // stack of the same kind passes.
        if (dest && dest->item != source->item && !furnace_accepts(from - kContainerSlotBase, dest->item))
            return false;
    }
    // move_slot needs one continuous list, so it works on a joined copy. Both sides are written
    // back only on success; a refused move leaves them as they were.
    std::vector<Slot> joined(inv.begin(), inv.end());
    joined.insert(joined.end(), container_slots.begin(), container_slots.end());
    if (!move_slot(joined, from, to, amount)) return false;
    std::copy_n(joined.begin(), kContainerSlotBase, inv.begin());
    std::copy(joined.begin() + kContainerSlotBase, joined.end(), container_slots.begin());
    return true;
}

bool shift_transfer(Inventory& inv, bool is_furnace, std::span<Slot> container_slots, size_t slot) {
    if (slot >= kContainerSlotBase) {
        const size_t index = slot - kContainerSlotBase;
        if (index >= container_slots.size()) return false;
        Slot& source = container_slots[index];
        if (!source || source->count == 0) return false;
        // The inventory may take just a part. What add_stack returns stays in the container slot,
        // and an unchanged count means that nothing moved.
        const uint8_t left = add_stack(inv, *source);
        if (left == source->count) return false;
        if (left == 0) {
            source.reset();
        } else {
            source->count = left;
        }
        return true;
    }

    Slot& source = inv[slot];
    if (!source || source->count == 0) return false;
    std::vector<size_t> candidates;
    if (!is_furnace) {
        for (size_t i = 0; i < container_slots.size(); ++i) candidates.push_back(i);
    } else {
        // Logs both smelt and burn: the input first, then the fuel slot.
        if (smelts(source->item)) candidates.push_back(kFurnaceInput);
        if (is_fuel(source->item)) candidates.push_back(kFurnaceFuel);
    }
    uint32_t remaining = source->count;
    // One pass in candidate order: an empty slot ends it by taking all that remains, with wear and
    // rune. With a limit of 64, a stack of 60 met first takes 4 of 10 and the next candidate is
    // offered 6.
    for (size_t i : candidates) {
        if (remaining == 0 || i >= container_slots.size()) break;
        Slot& target = container_slots[i];
        if (!target) {
            target = ItemStack{source->item, static_cast<uint8_t>(remaining), source->wear, source->rune};
            remaining = 0;
            break;
        }
        if (target->item != source->item) continue;
        const uint32_t limit = max_stack(target->item);
        const uint32_t room = target->count < limit ? limit - target->count : 0;
        const uint32_t moved = std::min(room, remaining);
        target->count = static_cast<uint8_t>(target->count + moved);
        remaining -= moved;
    }
    if (remaining == source->count) return false;
    if (remaining == 0) {
        source.reset();
    } else {
        source->count = static_cast<uint8_t>(remaining);
    }
    return true;
}

std::string container_to_text(int32_t x, int32_t y, int32_t z, const Container& c) {
    std::string out = fmt::format("{} {} {} {} {} {} {}", x, y, z, c.kind == ContainerKind::Chest ? 0 : 1,
                                  float_text(c.burn_left), float_text(c.burn_total), float_text(c.cook_progress));
    // Empty slots are left out, so each stack carries its own slot number.
    for (size_t i = 0; i < c.slots.size(); ++i) {
        const Slot& s = c.slots[i];
        if (!s) continue;
        fmt::format_to(std::back_inserter(out), " {} {} {} {}", i, to_byte(s->item), s->count, stack_extra(*s));
    }
    return out;
}

std::optional<PlacedContainer> container_from_text(std::string_view line) {
    const std::vector<std::string_view> words = ascii_words(line);
    if (words.size() < 7) return std::nullopt;
    const auto x = parse_number<int32_t>(words[0]);
    const auto y = parse_number<int32_t>(words[1]);
    const auto z = parse_number<int32_t>(words[2]);
    if (!x || !y || !z) return std::nullopt;
    // Any fourth word other than "0" makes a furnace.
    PlacedContainer placed{BlockPos{*x, *y, *z}, container_new(words[3] == "0" ? ContainerKind::Chest
                                                                               : ContainerKind::Furnace)};
    Container& c = placed.container;
    float* floats[] = {&c.burn_left, &c.burn_total, &c.cook_progress};
    for (size_t i = 0; i < 3; ++i) {
        const auto v = parse_float_or(words[4 + i], 0.0f);
        if (!v) return std::nullopt;
        *floats[i] = *v;
    }
    // Stacks come in groups of four words after the seven of the head; an incomplete group at the
    // end is ignored. If a slot is named twice, the later group wins.
    for (size_t i = 7; i + 4 <= words.size(); i += 4) {
        const auto slot = parse_number<uint32_t>(words[i]);
        const auto item = parse_number<uint8_t>(words[i + 1]);
        if (!slot || !item) return std::nullopt;
        // A number that does not parse rejects the whole line, but a readable one that names no
        // known block, air or a slot outside this container costs only its own group.
        if (*item >= kBlockKinds || *item == 0 || *slot >= c.slots.size()) continue;
        const auto count = parse_number<uint8_t>(words[i + 2]);
        const auto extra = parse_number<uint32_t>(words[i + 3]);
        if (!count || !extra) return std::nullopt;
        if (*count == 0 || *extra > kMaxStackExtra) continue;
        // Wear is the low four decimal digits and rune what stands above them: 20015 gives wear 15
        // and rune 2.
        c.slots[*slot] = ItemStack{static_cast<Block>(*item), *count, static_cast<uint16_t>(*extra % 10000),
                                   static_cast<uint8_t>(*extra / 10000)};
    }
    return placed;
}

}  // namespace quervel
