// Console lines: one write per line, then a flush.
#include "server/net/console.h"

#include <cstdio>
#include <string>

namespace quervel {

namespace {

void write_line(std::FILE* stream, std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void console_out(std::string_view line) { write_line(stdout, line); }
void console_err(std::string_view line) { write_line(stderr, line); }

}  // namespace quervel
