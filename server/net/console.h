// Console lines of the server library, each written whole and flushed at once (the output is often a pipe).
#pragma once
#include <string_view>

namespace quervel {

void console_out(std::string_view line);
void console_err(std::string_view line);

}  // namespace quervel
