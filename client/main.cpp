// The client program.
#include <string>
#include <vector>

#include "client/shell/client_main.h"

// Copies the command line into strings and returns client_main's exit code.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return quervel::client_main(args);
}
