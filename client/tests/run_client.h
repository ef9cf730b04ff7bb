// Runs the real client program with arguments and captures its output and exit code.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/tests/files.h"
#include "server/tests/temp_dir.h"

extern char** environ;

namespace quervel::testing {

struct RunResult {
    // Stays -1 when the program could not be started, and is also -1 when a signal ended it, so
    // neither passes for a real exit code.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The child inherits the environment (so a test's XDG_DATA_HOME applies) and runs in `cwd`.
inline RunResult run_client(const std::vector<std::string>& args, const std::string& cwd = ".") {
    TempDir capture;
    const std::string out_path = (capture.path / "out").string();
    const std::string err_path = (capture.path / "err").string();
    std::vector<std::string> all{QUERVEL_CLIENT_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which must not change until the spawn is done.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: both captures are opened before the directory
    // changes, so a relative capture path would still be taken from the parent's directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    RunResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid, when the child has finished writing, and while `capture` is still in
    // scope.
    r.out = read_all(out_path);
    r.err = read_all(err_path);
    return r;
}

}  // namespace quervel::testing
