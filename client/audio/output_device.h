// The sound card through SDL2: the default output opened paused, its real shape, then started.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "client/audio/mixer.h"

namespace quervel {

struct OutputShape {
    uint32_t rate = 48000;
    uint32_t channels = 2;
    SampleFormat format = SampleFormat::F32;
    uint32_t buffer_frames = 0;
};

// The buffer asked of the device, in frames: the device's own length when the platform names
// one, as a power of two (SDL wants one), and never longer than 1,024 frames at 48 kHz
// (21 ms), so an effect is heard within a buffer or two of the frame that raised it.
uint16_t output_buffer_frames(uint32_t rate, uint32_t device_frames);

// Called on the device's own thread with a buffer to fill completely.
using OutputCallback = void (*)(void* user, uint8_t* bytes, int length);

class OutputDevice {
public:
    // The default output, paused: the callback runs only after `start`. `user` must outlive the device.
    static std::expected<std::unique_ptr<OutputDevice>, std::string> open_default(OutputCallback callback, void* user);
    ~OutputDevice();  // the callback has returned for good once this is done
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    const OutputShape& shape() const { return shape_; }
    uint32_t id() const { return id_; }
    void start();

private:
    OutputDevice(uint32_t id, OutputShape shape) : id_(id), shape_(shape) {}
    uint32_t id_;
    OutputShape shape_;
};

}  // namespace quervel
