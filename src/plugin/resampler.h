#pragma once
// The instrument at a host rate other than 44,100 Hz: the core renders at
// its own rate in small pieces and libsamplerate converts them. The
// converter's own delay is the latency the host is told.
#include <cstdint>
#include <memory>
#include <string>

#include <samplerate.h>

#include "plugin/live_instrument.h"

class Resampler {
public:
    // Allocates everything it will use. Null, with the reason, when the
    // converter cannot be made.
    static std::unique_ptr<Resampler> make(LiveInstrument& core, double hostRate, std::string& error);
    ~Resampler();

    // `frames` frames at the host's rate; allocates nothing.
    void render(float* left, float* right, uint32_t frames);
    // The converter's delay, in frames at the host's rate.
    uint32_t latency() const { return latency_; }

    // Frames the core renders at a time.
    static constexpr uint32_t kPiece = 32;

private:
    Resampler(LiveInstrument& core, double ratio) : core_(core), ratio_(ratio) {}
    static long pull(void* self, float** data);

    LiveInstrument& core_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    uint32_t latency_ = 0;
    float left_[kPiece], right_[kPiece], input_[2 * kPiece], output_[2 * kPiece];
};
