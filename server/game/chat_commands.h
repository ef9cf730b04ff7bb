// Chat lines that begin with "/": parsing, the right to run them, and every command's answer.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/mob_kind.h"
#include "server/game/state.h"

namespace quervel {

// Runs the text after the "/" for the player and answers with one server notice.
void run_chat_command(ServerState& state, uint32_t client_id, std::string_view text);

// The first kind whose French name, normalised, begins with the normalised name, or else whose
// enumerator name equals it ignoring ASCII case; both tried kind by kind, Pig to Tidemother.
std::optional<MobKind> find_mob_kind(std::string_view name);

// Full Unicode lower case, then the accents of the creature names dropped (é è ê ô â).
std::string normalise_name(std::string_view text);

// Every word that reads as a finite decimal float, in order; the others are skipped.
std::vector<float> collect_numbers(std::span<const std::string_view> words);

// The first word that reads as a signed 32-bit decimal, skipping those that do not.
std::optional<int32_t> next_int(std::span<const std::string_view> words);

std::vector<uint32_t> creature_ids(const std::unordered_map<uint32_t, Mob>& mobs);

}  // namespace quervel
