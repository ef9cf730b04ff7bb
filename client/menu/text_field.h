// The menus' text fields: which typed characters each one takes, how many, and Backspace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/input/frame_input.h"

namespace quervel {

enum class TextField : uint8_t {
    PlayerName,  // "Pseudo": letters, digits, "-" and "_", 16 characters
    Address,     // "Serveur" and "Mot de passe": no space, no control character, 64 characters
    WorldText,   // the new world's "Nom" and "Graine": spaces allowed, 32 characters
};

size_t field_limit(TextField field);
bool field_accepts(TextField field, char32_t c);

// Characters (Unicode scalar values) in a text; each byte that is not UTF-8 counts as one.
size_t char_count(std::string_view text);

// Appends this frame's typed characters that the field takes, while it has room, then
// removes one character when Backspace was pressed, however often.
void edit_text_field(std::string& value, TextField field, const FrameInput& input);

}  // namespace quervel
