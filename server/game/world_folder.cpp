// The world folder: opening it and building the state, saving it, and the player files.
#include "server/game/world_folder.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <exception>
#include <utility>

#include "common/inventory.h"
#include "common/util/numeric.h"
#include "server/net/console.h"
#include "server/game/streaming.h"

namespace quervel {

namespace fs = std::filesystem;

namespace {

// Never returns 0, because choose_seed reads a configured 0 as "no seed given"; a clock at or
// before its epoch gives 1.
uint64_t clock_seed() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns > 0 ? static_cast<uint64_t>(ns) : 1;
}

// Whether the folder already holds a world that a new seed would spoil; an unreadable
// folder counts as holding one.
bool holds_world(const fs::path& dir) {
    for (const char* sub : {"chunks", "players"}) {
        std::error_code ec;
        fs::directory_iterator it(dir / sub, ec);
        if (ec) {
            // A missing folder holds nothing and the search goes on; any other error, such as
            // denied access, counts as a world so that no new seed is written over it.
            if (ec != std::errc::no_such_file_or_directory) return true;
            continue;
        }
        if (it != fs::directory_iterator{}) return true;
    }
    return false;
}

// A valid level.txt wins over the configured seed, since the sections already saved were generated
// from it. The configuration, then the clock, only matter when the file gives no seed.
std::expected<uint64_t, std::string> choose_seed(const fs::path& dir, uint64_t configured) {
    const fs::path level = dir / "level.txt";
    if (auto text = read_text_file(level)) {
        if (auto seed = parse_level_seed(*text)) return *seed;
    }
    std::error_code ec;
    // An error while checking counts as present: a file that cannot be examined must not be taken
    // for an absent one.
    const bool present = fs::exists(level, ec) || ec;
    if (present && holds_world(dir)) {
        return std::unexpected(fmt::format(
            "[serveur] ERREUR : {} ne contient pas de graine valide alors que le monde existe déjà ; "
            "fichier conservé, monde non ouvert",
            level.string()));
    }
    const uint64_t seed = configured != 0 ? configured : clock_seed();
    write_file_or_report(level, level_seed_text(seed));
    return seed;
}

float read_time_of_day(const fs::path& dir) {
    if (auto text = read_world_file(dir / "time.txt")) {
        if (auto t = parse_time_of_day(*text)) return *t;
    }
    return kDefaultTimeOfDay;
}

// Lines that do not parse are skipped, and when two lines name the same position the later one
// wins.
void read_containers(const fs::path& dir, ServerState& state) {
    const auto text = read_world_file(dir / "containers.txt");
    if (!text) return;
    for_each_line(*text, [&](std::string_view line) {
        if (auto placed = container_from_text(line))
            state.containers.insert_or_assign(placed->pos, std::move(placed->container));
    });
}

void read_crops(const fs::path& dir, ServerState& state) {
    const auto text = read_world_file(dir / "crops.txt");
    if (!text) return;
    for_each_line(*text, [&](std::string_view line) {
        if (auto pos = parse_xyz_line(line)) state.crops.insert(*pos);
    });
}

// Queues the four files of one player. The name is also listed in lower case, the same spelling
// wait_for_player_files asks the writer for.
void add_player_files(SaveJob& job, const fs::path& dir, const Player& p) {
    job.files.push_back(SaveFile{player_pos_path(dir, p.name), position_text(p.pos)});
    job.files.push_back(SaveFile{player_file_path(dir, p.name, ".inv"), inventory_to_text(p.inventory)});
    job.files.push_back(SaveFile{player_file_path(dir, p.name, ".quest"), quest_text(p.quest, p.quest_progress)});
    job.files.push_back(SaveFile{player_file_path(dir, p.name, ".level"), level_text(p.level, p.xp)});
    job.players.push_back(lower_case_name(p.name));
}

// Everything a save writes, in its order: players, time, containers, crops, then sections.
SaveJob save_job(ServerState& state) {
    WorldStore& world = state.world;
    const fs::path& dir = world.dir;
    SaveJob job;
    job.dir = dir;
    for (const auto& [id, p] : state.players) add_player_files(job, dir, p);
    job.files.push_back(SaveFile{dir / "time.txt", time_of_day_text(state.time_of_day)});
    std::string containers;
    for (const auto& [pos, container] : state.containers) {
        containers += container_to_text(pos.x, pos.y, pos.z, container);
        containers += '\n';
    }
    job.files.push_back(SaveFile{dir / "containers.txt", std::move(containers), true});
    std::string crops;
    for (const BlockPos& p : state.crops) crops += xyz_line(p);
    job.files.push_back(SaveFile{dir / "crops.txt", std::move(crops)});

    // Empties the dirty set in one move, so a section changed after this point is marked afresh
    // and goes into the next save.
    const auto taken = std::exchange(world.dirty, {});
    job.sections_taken = taken.size();
    job.positions.reserve(taken.size());
    job.sections.reserve(taken.size());
    for (const ChunkPos& pos : taken) {
        const auto it = world.chunks.find(pos);
        // A dirty position with no section in memory has nothing to write, so sections_taken can
        // be larger than the number of sections in the job.
        if (it == world.chunks.end()) continue;
        job.positions.push_back(pos);
        job.sections.push_back(it->second->chunk);
        // A count and not a flag, because a section can be in two jobs at once: saved, changed and
        // saved again before the first outcome arrives, it stands at 2, drops to 1 with the first
        // outcome and is erased with the second.
        ++world.saving[pos];
    }
    return job;
}

// Undoes save_job's counting. Each position of a job has to come back as written or failed, or its
// entry in world.saving would stay.
void finish_save(WorldStore& world, const SaveOutcome& outcome) {
    for (const auto* list : {&outcome.written, &outcome.failed}) {
        for (const ChunkPos& pos : *list) {
            const auto it = world.saving.find(pos);
            if (it != world.saving.end() && --it->second == 0) world.saving.erase(it);
        }
    }
    // A failed section is written again by the next save; it stays in memory till then.
    for (const ChunkPos& pos : outcome.failed) world.dirty.insert(pos);
}

}  // namespace

// Opens or creates the world and returns the complete state, or the message to print when no seed
// can be settled. The folders are made first, then the seed is chosen, since the generator and the
// state depend on it.
std::expected<ServerState, std::string> open_world(ServerConfig config) {
    const fs::path dir = config.world;
    std::error_code ignored;
    fs::create_directories(dir / "chunks", ignored);
    fs::create_directories(dir / "players", ignored);

    const auto seed = choose_seed(dir, config.seed);
    if (!seed) return std::unexpected(seed.error());
    WorldStore world = world_store_new(dir, *seed);
    reserve_sections(world, config.max_players, config.view_distance);
    console_out(fmt::format("[serveur] monde « {} », graine {}, mode {}, distance {}", dir.string(), *seed,
                            config.mode == GameMode::Creative ? "Creative" : "Survival", config.view_distance));

    world.writer = std::make_unique<WorldWriter>();
    // Needs the world's generator, so it is built before the world is moved into the state;
    // likewise the configuration is read above before it is moved.
    world.ahead = std::make_unique<SectionsAhead>(dir, world.generator, kSectionsAheadLimit, kStreamingWait);
    ServerState state = server_state_new(std::move(config), std::move(world));
    state.time_of_day = read_time_of_day(dir);
    read_containers(dir, state);
    read_crops(dir, state);
    return state;
}

// Applies the outcomes of finished background jobs to the world's marks. Without a writer there
// are none, as save_world handles its own outcome directly.
void collect_saves(WorldStore& world) {
    if (!world.writer) return;
    for (const SaveOutcome& outcome : world.writer->take_outcomes()) finish_save(world, outcome);
}

// Saves everything on the calling thread and returns once the write has been attempted. It serves
// the end of the tick loop and start_save when there is no writer.
void save_world(ServerState& state) {
    // Whatever is still being written goes first, so that this save's files are the last word.
    if (state.world.writer) state.world.writer->wait_idle();
    // Must precede save_job: sections that failed in earlier jobs return to the dirty set here and
    // so get another try in this save.
    collect_saves(state.world);
    const SaveJob job = save_job(state);
    finish_save(state.world, write_save(job));
}

// Builds the job on the calling thread and leaves the writing to the writer; the outcome comes
// back through collect_saves on a later tick.
void start_save(ServerState& state) {
    if (!state.world.writer) {
        save_world(state);
        return;
    }
    collect_saves(state.world);
    state.world.writer->submit(save_job(state));
}

// Saves one player without touching the sections or the world's marks. The job carries no
// positions, so its outcome needs no finish_save.
void save_player_files(ServerState& state, const Player& p) {
    SaveJob job;
    job.dir = state.world.dir;
    add_player_files(job, job.dir, p);
    if (state.world.writer)
        state.world.writer->submit(std::move(job));
    else
        write_save(job);
}

// Waits for queued writes of this player's files, so that reading them afterwards does not find
// older contents. Without a writer, saves finish before they return and there is nothing to wait
// for.
void wait_for_player_files(ServerState& state, std::string_view name) {
    if (state.world.writer) state.world.writer->wait_for_player(lower_case_name(name));
}

// Prints the failure itself, so callers may ignore the result; false only tells them that the text
// was not written.
bool write_file_or_report(fs::path path, std::string text) {
    auto done = write_file_atomically(path, text);
    if (!done) console_err(fmt::format("[serveur] ERREUR : écriture de {} impossible : {}", path.string(), done.error()));
    return done.has_value();
}

std::expected<std::string, ReadError> read_world_file(const fs::path& path) {
    auto read = read_text_lines(path);
    if (read) {
        if (read->bad_lines > 0)
            console_err(fmt::format("[serveur] ERREUR : {} : {} ligne(s) en UTF-8 invalide ignorée(s), dès la ligne {}",
                                    path.string(), read->bad_lines, read->first_bad_line));
        return std::move(read->text);
    }
    // A missing file is normal in a new world, so it is returned without a message and nothing is
    // set aside.
    if (read.error().missing) return std::unexpected(std::move(read.error()));
    // A save would write over the file: its bytes go aside first, for whoever can mend them.
    const auto aside = keep_aside(path);
    if (aside)
        console_err(fmt::format("[serveur] ERREUR : lecture de {} impossible : {} ; fichier mis de côté sous {}",
                                path.string(), read.error().reason, aside->string()));
    else
        console_err(fmt::format("[serveur] ERREUR : lecture de {} impossible : {} ; mise de côté impossible : {}",
                                path.string(), read.error().reason, aside.error()));
    return std::unexpected(std::move(read.error()));
}

std::expected<fs::path, std::string> keep_aside(const fs::path& path) {
    // No limit on the tries: giving up would leave the file to be written over. A failed rename
    // means the folder refuses changes, and then the save's own rename fails as well.
    for (uint64_t n = 1;; ++n) {
        fs::path aside = path;
        aside += n == 1 ? std::string(".illisible") : fmt::format(".illisible-{}", n);
        std::error_code ec;
        // Looks at the name itself without following links, so a dangling link also counts as
        // taken. The test matters because a rename can replace an existing file: with .illisible
        // present, the next name tried is .illisible-2.
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        // "Not found" is the free name being sought, even if it arrives as an error. Any other
        // error would probably repeat for each n, so it ends the search.
        if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec.message());
        fs::rename(path, aside, ec);
        if (ec) return std::unexpected(ec.message());
        return aside;
    }
}

std::string lower_case_name(std::string_view name) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// The extension is appended as given, so it must bring its own dot.
fs::path player_file_path(const fs::path& dir, std::string_view name, std::string_view extension) {
    std::string file = lower_case_name(name);
    file += extension;
    return dir / "players" / file;
}

fs::path player_pos_path(const fs::path& dir, std::string_view name) { return player_file_path(dir, name, ".txt"); }

// Writes on the calling thread and bypasses the writer's queue, as do the three functions below.
// Paths and text formats must stay those of add_player_files, since both produce the same files.
void save_player_position(const fs::path& dir, std::string_view name, EntityPos pos) {
    write_file_or_report(player_pos_path(dir, name), position_text(pos));
}

bool save_player_inventory(const fs::path& dir, std::string_view name, std::span<const Slot> inventory) {
    return write_file_or_report(player_file_path(dir, name, ".inv"), inventory_to_text(inventory));
}

void save_player_quest(const fs::path& dir, std::string_view name, uint64_t quest,
                       std::span<const std::string> progress) {
    write_file_or_report(player_file_path(dir, name, ".quest"), quest_text(quest, progress));
}

void save_player_level(const fs::path& dir, std::string_view name, uint8_t level, uint32_t xp) {
    write_file_or_report(player_file_path(dir, name, ".level"), level_text(level, xp));
}

}  // namespace quervel
