// The stand-in container record and its one-line text form, compiled only until the shared
// container module is merged.
#include "server/containers.h"
#if !__has_include("common/container.h")
#include <fmt/format.h>

#include <vector>

#include "common/util/numeric.h"
#include "common/util/words.h"

namespace quervel {

// Builds containers with a fixed number of slots, 27 for a chest and 3 for a furnace, and turns
// them into one line of words and back. The line holds the position, the kind and three floats,
// then four words for each filled slot. Empty slots are not written; the reader gets them from
// container_new.
Container container_new(ContainerKind kind) {
    Container c;
    c.kind = kind;
    c.slots.assign(kind == ContainerKind::Chest ? 27 : 3, std::nullopt);
    return c;
}

std::string container_to_text(int32_t x, int32_t y, int32_t z, const Container& c) {
    std::string line = fmt::format("{} {} {} {} {} {} {}", x, y, z, static_cast<int>(c.kind), float_text(c.burn_left),
                                   float_text(c.burn_total), float_text(c.cook_progress));
    for (size_t i = 0; i < c.slots.size(); ++i) {
        if (const Slot& s = c.slots[i]) {
            // Rune and wear share one number: rune 2 with wear 35 is written as 20035, and the
            // reader splits it by 10000 again. Wear must stay below 10000 or it spills into the
            // rune.
            line += fmt::format(" {} {} {} {}", i, to_byte(s->item), s->count,
                                uint32_t{s->rune} * 10000 + s->wear);
        }
    }
    return line;
}

std::optional<PlacedContainer> container_from_text(std::string_view line) {
    const std::vector<std::string_view> t = ascii_words(line);
    if (t.size() < 7) return std::nullopt;
    const auto x = parse_number<int32_t>(t[0]), y = parse_number<int32_t>(t[1]), z = parse_number<int32_t>(t[2]);
    if (!x || !y || !z) return std::nullopt;
    // A kind word other than "0" makes a furnace, and the kind fixes how many slots the groups
    // below may fill.
    PlacedContainer out{{*x, *y, *z}, container_new(t[3] == "0" ? ContainerKind::Chest : ContainerKind::Furnace)};
    const auto a = parse_number<float>(t[4]), b = parse_number<float>(t[5]), c = parse_number<float>(t[6]);
    if (!a || !b || !c) return std::nullopt;
    out.container.burn_left = *a;
    out.container.burn_total = *b;
    out.container.cook_progress = *c;
    // A trailing group of fewer than four words is ignored.
    for (size_t g = 7; g + 4 <= t.size(); g += 4) {
        const auto slot = parse_number<uint32_t>(t[g]);
        const auto item = parse_number<uint8_t>(t[g + 1]);
        if (!slot || !item) return std::nullopt;
        // An item or slot out of range loses only its own group, while a word that does not parse
        // rejects the whole line. The range test comes before the cast to Block.
        if (*item >= kBlockKinds || *item == 0 || *slot >= out.container.slots.size()) continue;
        const auto count = parse_number<uint8_t>(t[g + 2]);
        const auto extra = parse_number<uint32_t>(t[g + 3]);
        if (!count || !extra) return std::nullopt;
        out.container.slots[*slot] = ItemStack{static_cast<Block>(*item), *count, static_cast<uint16_t>(*extra % 10000),
                                               static_cast<uint8_t>(*extra / 10000)};
    }
    return out;
}

}  // namespace quervel
#endif
