// Slot list operations shared by the server's rules and the client's prediction of them.
#include "common/inventory.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "common/util/numeric.h"
#include "common/util/words.h"

namespace quervel {
namespace {

// A whole number with an optional sign, whatever its size.
// Room left in a stack below its kind's limit (0 when full or over-full).
uint32_t room_in(const ItemStack& s) {
    // Compared before subtracting, as the numbers are unsigned: 70 items against a limit of 64
    // would otherwise wrap to an enormous room.
    uint32_t limit = max_stack(s.item);
    return s.count < limit ? limit - s.count : 0;
}

// Two passes: onto unfilled stacks of the kind, then into empty slots as copies of `proto`.
uint32_t add_like(std::span<Slot> slots, const ItemStack& proto, uint32_t n) {
    // Without this, adding nothing could put a stack of count 0 into an empty slot in the second
    // pass.
    if (n == 0) return 0;
    for (Slot& slot : slots) {
        if (!slot || slot->item != proto.item) continue;
        // Only the kind is matched: items joining a stack take on its wear and rune. Adding 100
        // with a limit of 64 to a stack of 60 and two empty slots places 4, then 64, then 32.
        uint32_t moved = std::min(room_in(*slot), n);
        slot->count = static_cast<uint8_t>(slot->count + moved);
        n -= moved;
        if (n == 0) return 0;
    }
    uint32_t limit = max_stack(proto.item);
    for (Slot& slot : slots) {
        if (slot) continue;
        uint32_t moved = std::min(limit, n);
        slot = ItemStack{proto.item, static_cast<uint8_t>(moved), proto.wear, proto.rune};
        n -= moved;
        if (n == 0) return 0;
    }
    return n;
}

// Takes `m` items out of a stack, emptying the slot when none are left.
void shrink(Slot& slot, uint32_t m) {
    // The caller must keep `m` within the count, or the narrowed result wraps instead of reaching
    // 0.
    slot->count = static_cast<uint8_t>(slot->count - m);
    if (slot->count == 0) slot.reset();
}

}  // namespace

Inventory inventory_new() { return Inventory{}; }

bool move_slot(std::span<Slot> slots, size_t from, size_t to, uint8_t amount) {
    if (from >= slots.size() || to >= slots.size() || from == to || amount == 0 || !slots[from]) return false;
    Slot& src = slots[from];
    Slot& dst = slots[to];
    // An amount above the count means the whole stack, so 255 always asks for everything.
    uint8_t m = std::min(src->count, amount);
    if (m == 0) return false;  // an empty-count stack has nothing to give
    if (!dst) {
        // The copy is made before the source shrinks, since shrinking may empty it.
        dst = ItemStack{src->item, m, src->wear, src->rune};
        shrink(src, m);
        return true;
    }
    if (dst->item == src->item) {
        // A merge may be partial: 10 items onto 60 of a limit of 64 move 4 and leave 6 behind.
        uint32_t moved = std::min<uint32_t>(room_in(*dst), m);
        if (moved == 0) return false;
        dst->count = static_cast<uint8_t>(dst->count + moved);
        shrink(src, moved);
        return true;
    }
    if (amount < src->count) return false;  // a partial stack never swaps
    std::swap(src, dst);
    return true;
}

bool quick_move(std::span<Slot> slots, size_t index) {
    if (index >= slots.size() || !slots[index]) return false;
    // The target range is the other part of the inventory, hotbar or the rest, so it never
    // includes `index` and the source stays untouched while the loops run.
    size_t lo = index < kHotbarSlots ? kHotbarSlots : 0;
    size_t hi = std::min<size_t>(index < kHotbarSlots ? kInventorySlots : kHotbarSlots, slots.size());
    ItemStack& src = *slots[index];
    uint32_t h = src.count;
    for (size_t i = lo; i < hi && h > 0; ++i) {
        Slot& s = slots[i];
        if (!s || s->item != src.item) continue;
        uint32_t moved = std::min(room_in(*s), h);
        s->count = static_cast<uint8_t>(s->count + moved);
        h -= moved;
    }
    if (h > 0) {
        for (size_t i = lo; i < hi; ++i) {
            if (slots[i]) continue;
            // One empty slot takes all that is left, and the count fits because it is no more than
            // the source held.
            slots[i] = ItemStack{src.item, static_cast<uint8_t>(h), src.wear, src.rune};
            h = 0;
            break;
        }
    }
    if (h == src.count) return false;
    // The source is reduced once, at the end, by what found a place; `src` must not be used after
    // this, as the slot may now be empty.
    shrink(slots[index], src.count - h);
    return true;
}

bool can_add(std::span<const Slot> slots, Block kind) {
    // The same two cases that add_like can fill, so true promises room for at least one item, not
    // for a whole stack.
    return std::ranges::any_of(slots, [kind](const Slot& s) { return !s || (s->item == kind && room_in(*s) > 0); });
}

uint32_t add_items(std::span<Slot> slots, Block kind, uint32_t n) { return add_like(slots, ItemStack{kind, 0, 0, 0}, n); }

uint8_t add_stack(std::span<Slot> slots, const ItemStack& stack) {
    // The given stack is not changed: the caller must take off what was placed, which is its count
    // less the returned remainder.
    return static_cast<uint8_t>(add_like(slots, stack, stack.count));
}

std::optional<ItemStack> take_from_slot(std::span<Slot> slots, size_t index, uint8_t n) {
    if (index >= slots.size() || !slots[index]) return std::nullopt;
    Slot& slot = slots[index];
    uint8_t m = std::min(slot->count, n);
    if (m == 0) return std::nullopt;
    ItemStack taken{slot->item, m, slot->wear, slot->rune};
    shrink(slot, m);
    return taken;
}

uint32_t count_items(std::span<const Slot> slots, Block kind) {
    uint32_t total = 0;
    for (const Slot& s : slots)
        if (s && s->item == kind) total += s->count;
    return total;
}

void remove_items(std::span<Slot> slots, Block kind, uint32_t n) {
    // Works from the last slot back, so early slots such as the hotbar are spent last. Removing 8
    // from 10 in slot 2 and 5 in slot 30 empties slot 30 and leaves 7 in slot 2. Too few items is
    // not reported; count_items can tell beforehand.
    for (size_t i = slots.size(); i-- > 0 && n > 0;) {
        Slot& s = slots[i];
        if (!s || s->item != kind) continue;
        uint32_t m = std::min<uint32_t>(s->count, n);
        shrink(s, m);
        n -= m;
    }
}

bool wear_tool(std::span<Slot> slots, size_t index) {
    if (index >= slots.size() || !slots[index]) return false;
    std::optional<ToolInfo> tool = tool_info(slots[index]->item);
    if (!tool) return false;
    uint32_t wear = slots[index]->wear + 1u;  // no wrap at 65535
    // The use that reaches the durability breaks the tool: at 60, the 60th use of a fresh one
    // empties the slot. True means broken, so a tool that merely wore and an item that is no tool
    // both give false.
    if (wear >= tool->durability) {
        slots[index].reset();
        return true;
    }
    slots[index]->wear = static_cast<uint16_t>(wear);
    return false;
}

std::string inventory_to_text(std::span<const Slot> slots) {
    std::string out;
    for (size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        if (!s) continue;
        fmt::format_to(std::back_inserter(out), "{} {} {} {}\n", i, to_byte(s->item), s->count, stack_extra(*s));
    }
    return out;
}

Inventory inventory_from_text(std::string_view text) {
    Inventory inv = inventory_new();
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a line end, `end` is npos and the rest of the text is the last line.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        std::vector<uint32_t> numbers;
        bool out_of_range = false;
        for (std::string_view word : ascii_words(line)) {
            // Words that are no whole number are passed over, and reading stops after four
            // numbers.
            if (auto v = parse_number<uint32_t>(word)) {
                numbers.push_back(*v);
            } else if (integer_word(word)) {
                // Skipping it would let the next number take its field.
                out_of_range = true;
                break;
            }
            if (numbers.size() == 4) break;
        }
        if (out_of_range || numbers.size() < 3) continue;
        uint32_t slot = numbers[0];
        uint32_t kind = numbers[1];
        uint32_t count = numbers[2];
        // The fourth number is optional; a line of three gives a stack with no wear and no rune.
        uint32_t packed = numbers.size() > 3 ? numbers[3] : 0;
        // The kind is checked before the cast to Block, and the slot before it indexes the
        // inventory; a bad line is dropped and the others still load.
        if (kind >= kBlockKinds || slot >= kInventorySlots || kind == 0 || count == 0) continue;
        if (packed > kMaxStackExtra) continue;
        Block item = static_cast<Block>(kind);
        // Capped before narrowing to a byte: 300 is stored as 64, or as 1 for a kind that does not
        // stack.
        uint8_t stored = max_stack(item) == 1 ? 1 : static_cast<uint8_t>(std::min<uint32_t>(count, 64));
        inv[slot] = ItemStack{item, stored, static_cast<uint16_t>(packed % 10000), static_cast<uint8_t>(packed / 10000)};
    }
    return inv;
}

}  // namespace quervel
