// The whole of the client program's main function.
#pragma once
#include <span>
#include <string>

namespace quervel {

// args holds every argument, the program name first; the result is the exit code.
int client_main(std::span<const std::string> args);

}  // namespace quervel
