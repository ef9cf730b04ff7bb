// An unbounded multi-producer channel: many senders, one or more receivers, closable.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace quervel {

template <typename T>
class Channel {
public:
    // False when the channel is closed: the value is dropped.
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            queue_.push_back(std::move(value));
        }
        ready_.notify_one();
        return true;
    }

    // Waits for a value; none once the channel is closed and empty.
    std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    template <typename Rep, typename Period>
    std::optional<T> receive_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, timeout, [&] { return closed_ || !queue_.empty(); });
        return pop_locked();
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    // Closed and drained: nothing more will ever come.
    bool finished() const {
        std::lock_guard lock(mutex_);
        return closed_ && queue_.empty();
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::optional<T> pop_locked() {
        if (queue_.empty()) return std::nullopt;
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> queue_;
    bool closed_ = false;
};

template <typename T>
using ChannelPtr = std::shared_ptr<Channel<T>>;

template <typename T>
ChannelPtr<T> make_channel() {
    return std::make_shared<Channel<T>>();
}

// Owns one end of a channel and closes it when dropped or replaced, so that the thread at the
// other end learns that its peer is gone (a blocked receiver wakes, later sends fail).
template <typename T>
class ChannelEnd {
public:
    ChannelEnd() = default;
    explicit ChannelEnd(ChannelPtr<T> channel) : channel_(std::move(channel)) {}
    ChannelEnd(ChannelEnd&& other) noexcept = default;
    ChannelEnd& operator=(ChannelEnd&& other) noexcept {
        if (this != &other) {
            close();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    ChannelEnd(const ChannelEnd&) = delete;
    ChannelEnd& operator=(const ChannelEnd&) = delete;
    ~ChannelEnd() { close(); }

    Channel<T>* operator->() const { return channel_.get(); }
    Channel<T>& operator*() const { return *channel_; }
    explicit operator bool() const { return channel_ != nullptr; }
    // False when the other end has gone (or there is no channel); the value is dropped.
    bool send(T value) const { return channel_ && channel_->send(std::move(value)); }
    // A shared handle for another producer or consumer; it does not close the channel.
    const ChannelPtr<T>& share() const { return channel_; }

private:
    void close() {
        if (channel_) channel_->close();
    }
    ChannelPtr<T> channel_;
};

}  // namespace quervel
