#include "plugin/resampler.h"

#include <cmath>
#include <vector>

#include "song/format.h"

namespace {

// The sinc converter with the widest pass band that stays cheap.
constexpr int kConverter = SRC_SINC_FASTEST;

// Where a click at the converter's first input frame comes out, in output frames.
uint32_t measureDelay(double ratio) {
    const long in = 4096, out = static_cast<long>(std::ceil(in * ratio)) + 16;
    std::vector<float> click(in), result(out);
    click[0] = 1.0f;
    SRC_DATA data{};
    data.data_in = click.data();
    data.input_frames = in;
    data.data_out = result.data();
    data.output_frames = out;
    data.src_ratio = ratio;
    if (src_simple(&data, kConverter, 1) != 0) return 0;
    long peak = 0;
    for (long i = 1; i < data.output_frames_gen; ++i)
        if (std::fabs(result[i]) > std::fabs(result[peak])) peak = i;
    return static_cast<uint32_t>(peak);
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
