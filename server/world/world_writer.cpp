// Writing a save: the text files as one batch, then the sections as another, and the thread "save".
#include "server/world/world_writer.h"

#include <pthread.h>

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "server/net/console.h"
#include "server/world/world_store.h"

namespace quervel {

namespace {

// Carries out saves, on the caller's thread through write_save or on the thread "save" that
// WorldWriter runs. submit queues a job under lock_ and returns its ticket; run takes jobs from
// the front, writes each with the lock released, then stores the outcome and raises written_ under
// the lock again. Jobs finish in ticket order, so a waiter just compares its ticket with written_.
// The condition variable changed_ announces new work, finished work and closing alike.
std::span<const uint8_t> bytes_of(std::string_view text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void write_text_files(const SaveJob& job, FileCalls& calls) {
    if (job.files.empty()) return;
    std::vector<FileWrite> writes;
    writes.reserve(job.files.size());
    // bytes_of copies nothing: the views point into job.files, which must stay unchanged until the
    // batch returns.
    for (const SaveFile& f : job.files) writes.push_back(FileWrite{f.path, bytes_of(f.text)});
    const std::vector<WriteResult> results = write_files_atomically(writes, 0644, calls);
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i]) continue;
        const SaveFile& f = job.files[i];
        if (f.containers)
            console_err(fmt::format("[serveur] ERREUR : coffres et fours non sauvegardés : {}", results[i].error()));
        else
            console_err(fmt::format("[serveur] ERREUR : écriture de {} impossible : {}", f.path.string(),
                                    results[i].error()));
    }
}

}  // namespace

SaveOutcome write_save(const SaveJob& job, FileCalls& calls) {
    write_text_files(job, calls);
    SaveOutcome outcome;
    if (job.sections_taken == 0) return outcome;
    // A "chunks" folder removed while the server ran comes back, so the retry can succeed; a
    // removed world folder does not (that would bring back a world without its seed).
    std::error_code ignored;
    // Makes one level only, unlike create_directories, hence fails when job.dir itself is gone.
    std::filesystem::create_directory(job.dir / "chunks", ignored);
    std::vector<std::vector<uint8_t>> blobs;
    blobs.reserve(job.sections.size());
    for (const Chunk& section : job.sections) blobs.push_back(encode_chunk(section));
    std::vector<FileWrite> files;
    files.reserve(job.positions.size());
    // positions[i] and sections[i] must describe the same section, since blobs[i] is paired by
    // index alone.
    for (size_t i = 0; i < job.positions.size(); ++i)
        files.push_back(FileWrite{chunk_file_path(job.dir, job.positions[i]), blobs[i]});
    // One batch, so that the flushes of a big save share the disk's work.
    const std::vector<WriteResult> written = write_files_atomically(files, 0644, calls);
    for (size_t i = 0; i < job.positions.size(); ++i) {
        const ChunkPos& pos = job.positions[i];
        if (written[i]) {
            outcome.written.push_back(pos);
            continue;
        }
        // The first failure alone gets its own line: 40 failed sections give this line and the
        // summary, not 41 lines.
        if (outcome.failed.empty()) {
            console_err(fmt::format("[serveur] ERREUR : écriture du chunk {} {} {} impossible : {}", pos.x, pos.y,
                                    pos.z, written[i].error()));
        }
        outcome.failed.push_back(pos);
    }
    const size_t failures = outcome.failed.size();
    if (failures > 0) {
        console_err(fmt::format(
            "[serveur] ERREUR : {} chunk(s) NON sauvegardé(s), vérifiez les droits et l'espace disque de {}",
            failures, job.dir.string()));
    }
    if (job.sections_taken > failures)
        console_out(fmt::format("[serveur] {} chunk(s) sauvegardé(s)", job.sections_taken - failures));
    return outcome;
}

WorldWriter::WorldWriter(FileCalls& calls) : calls_(calls), thread_([this] { run(); }) {}

WorldWriter::~WorldWriter() {
    {
        std::lock_guard held(lock_);
        // Set under the lock, or run could test closing_, miss the notification and sleep on while
        // the join waits.
        closing_ = true;
    }
    changed_.notify_all();
    // The jthread joins here, after the last handed job is written.
}

uint64_t WorldWriter::submit(SaveJob job) {
    uint64_t ticket;
    {
        std::lock_guard held(lock_);
        // Tickets start at 1 while written_ starts at 0, so the first job does not count as
        // finished beforehand.
        ticket = ++submitted_;
        // A later job replaces the player's older ticket, which is enough because jobs finish in
        // order. The names must be read before the job is moved.
        for (const std::string& name : job.players) last_job_of_player_[name] = ticket;
        queue_.emplace_back(ticket, std::move(job));
    }
    changed_.notify_all();
    return ticket;
}

void WorldWriter::wait_for(uint64_t ticket) {
    std::unique_lock held(lock_);
    changed_.wait(held, [&] { return written_ >= ticket; });
}

void WorldWriter::wait_idle() {
    std::unique_lock held(lock_);
    changed_.wait(held, [&] { return written_ >= submitted_; });
}

void WorldWriter::wait_for_player(std::string_view lower_name) {
    std::unique_lock held(lock_);
    const auto it = last_job_of_player_.find(std::string(lower_name));
    if (it == last_job_of_player_.end()) return;
    // Copied because the wait releases the lock, and run may erase this entry meanwhile.
    const uint64_t ticket = it->second;
    changed_.wait(held, [&] { return written_ >= ticket; });
}

std::vector<SaveOutcome> WorldWriter::take_outcomes() {
    std::lock_guard held(lock_);
    return std::exchange(outcomes_, {});
}

void WorldWriter::run() {
    pthread_setname_np(pthread_self(), "save");
    std::unique_lock held(lock_);
    for (;;) {
        changed_.wait(held, [&] { return closing_ || !queue_.empty(); });
        // Closing ends the loop only once the queue is empty, so jobs still queued are written
        // first.
        if (queue_.empty()) return;  // closing, and nothing left to write
        auto [ticket, job] = std::move(queue_.front());
        queue_.pop_front();
        held.unlock();
        SaveOutcome outcome;
        try {
            outcome = write_save(job, calls_);
        } catch (const std::exception& e) {
            // Nothing was written for sure: every section of the job stays to be saved.
            console_err(fmt::format("[serveur] ERREUR : {}", e.what()));
            outcome.failed = job.positions;
        }
        held.lock();
        outcomes_.push_back(std::move(outcome));
        // Raised for a job that threw as well, so its waiters wake up.
        written_ = ticket;
        for (auto it = last_job_of_player_.begin(); it != last_job_of_player_.end();) {
            // With written_ at 4, a player whose last ticket is 4 is dropped, while one given
            // ticket 6 during the write stays.
            it = it->second <= written_ ? last_job_of_player_.erase(it) : std::next(it);
        }
        changed_.notify_all();
    }
}

}  // namespace quervel
