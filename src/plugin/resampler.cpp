#include "plugin/resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "song/format.h"

namespace {

// The sinc converter with the widest pass band that stays cheap.
constexpr int kConverter = SRC_SINC_FASTEST;

// How late an event comes out. The converter pulls input ahead of the
// output it gives, so an event applied between two reads takes effect at
// the next input piece: a click there is followed to the output.
struct Probe {
    bool armed = false;
    long clickAt = -1;  // the output frame expected to carry the click
    float input[2 * Resampler::kPiece];
};

long probePull(void* data, float** out) {
    Probe& probe = *static_cast<Probe*>(data);
    for (float& v : probe.input) v = 0.0f;
    if (probe.armed) probe.input[0] = probe.input[1] = 1.0f;
    probe.armed = false;
    *out = probe.input;
    return Resampler::kPiece;
}

uint32_t measureDelay(double ratio) {
    Probe probe;
    int status = 0;
    SRC_STATE* state = src_callback_new(probePull, kConverter, 2, &status, &probe);
    if (!state) return 0;
    constexpr long kBefore = 4096, kAfter = 4096;
    std::vector<float> out(2 * (kBefore + kAfter));
    long done = 0;
    while (done < kBefore) done += std::max(1L, src_callback_read(state, ratio, kBefore - done, &out[2 * done]));
    probe.armed = true;  // an event now
    long after = 0;
    while (after < kAfter) {
        const long got = src_callback_read(state, ratio, kAfter - after, &out[2 * (kBefore + after)]);
        if (got <= 0) break;
        after += got;
    }
    src_delete(state);
    long peak = kBefore;
    for (long i = kBefore; i < kBefore + after; ++i)
        if (std::fabs(out[2 * i]) > std::fabs(out[2 * peak])) peak = i;
    return static_cast<uint32_t>(peak - kBefore);
}

}  // namespace

std::unique_ptr<Resampler> Resampler::make(LiveInstrument& core, double hostRate, std::string& error) {
    const double ratio = hostRate / kSampleRate;
    if (!src_is_valid_ratio(ratio)) {
        error = "a host rate of " + std::to_string(hostRate) + " Hz cannot be converted to from 44,100 Hz";
        return nullptr;
    }
    std::unique_ptr<Resampler> r(new Resampler(core, ratio));
    int status = 0;
    r->state_ = src_callback_new(pull, kConverter, 2, &status, r.get());
    if (!r->state_) {
        error = std::string("the resampler cannot start: ") + src_strerror(status);
        return nullptr;
    }
    r->latency_ = measureDelay(ratio);
    return r;
}

Resampler::~Resampler() {
    if (state_) src_delete(state_);
}

long Resampler::pull(void* self, float** data) {
    Resampler& r = *static_cast<Resampler*>(self);
    r.core_.render(r.left_, r.right_, kPiece);
    for (uint32_t i = 0; i < kPiece; ++i) {
        r.input_[2 * i] = r.left_[i];
        r.input_[2 * i + 1] = r.right_[i];
    }
    *data = r.input_;
    return kPiece;
}

void Resampler::render(float* left, float* right, uint32_t frames) {
    while (frames > 0) {
        const long want = frames < kPiece ? frames : kPiece;
        const long got = src_callback_read(state_, ratio_, want, output_);
        if (got <= 0) {
            // The converter failed: silence rather than garbage.
            for (uint32_t i = 0; i < frames; ++i) left[i] = right[i] = 0.0f;
            return;
        }
        for (long i = 0; i < got; ++i) {
            left[i] = output_[2 * i];
            right[i] = output_[2 * i + 1];
        }
        left += got;
        right += got;
        frames -= static_cast<uint32_t>(got);
    }
}
