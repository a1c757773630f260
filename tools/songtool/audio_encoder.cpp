#include "audio_encoder.h"

#include <algorithm>
#include <cctype>

#include "song/format.h"

namespace {

constexpr int kOpusRate = 48000;

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

AudioFormat audioFormatFor(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "flac") return AudioFormat::Flac;
    if (ext == "ogg" || ext == "oga") return AudioFormat::Ogg;
    if (ext == "opus") return AudioFormat::Opus;
    if (ext == "mp3") return AudioFormat::Mp3;
    return AudioFormat::Wav;
}

const char* audioFormatName(AudioFormat format) {
    switch (format) {
        case AudioFormat::Flac: return "FLAC";
        case AudioFormat::Ogg: return "Ogg Vorbis";
        case AudioFormat::Opus: return "Ogg Opus";
        case AudioFormat::Mp3: return "MP3";
        case AudioFormat::Wav: break;
    }
    return "WAVE";
}

#ifndef SONGTOOL_FULL

AudioEncoder::~AudioEncoder() = default;
bool AudioEncoder::open(int, AudioFormat format, const std::string&) {
    error_ = std::string(audioFormatName(format)) + " is not available in the Windows build";
    return false;
}
bool AudioEncoder::write(const uint32_t*, uint32_t) { return false; }
bool AudioEncoder::finish() { return false; }

#else

AudioEncoder::~AudioEncoder() {
    if (file_ != nullptr) sf_close(file_);
    if (resampler_ != nullptr) src_delete(resampler_);
}

bool AudioEncoder::open(int fd, AudioFormat format, const std::string& title) {
    SF_INFO info = {};
    info.samplerate = kSampleRate;
    info.channels = 2;
    switch (format) {
        case AudioFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
        case AudioFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
        case AudioFormat::Opus:
            info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
            info.samplerate = kOpusRate;
            break;
        case AudioFormat::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
        case AudioFormat::Wav:
            error_ = "WAVE files are not written through the encoder";
            return false;
    }
    lossless_ = format == AudioFormat::Flac;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    if (format != AudioFormat::Flac) {
        // Good quality rather than small files: these are for listening.
        double quality = 0.3;  // 0 best .. 1 smallest
        sf_command(file_, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
    }
    if (!title.empty()) sf_set_string(file_, SF_STR_TITLE, title.c_str());
    sf_set_string(file_, SF_STR_SOFTWARE, "songtool");
    if (format == AudioFormat::Opus) {
        int problem = 0;
        resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &problem);
        if (resampler_ == nullptr) {
            error_ = src_strerror(problem);
            return false;
        }
    }
    return true;
}

bool AudioEncoder::resample(const uint32_t* frames, uint32_t count, bool last) {
    in_.resize(std::max<size_t>(static_cast<size_t>(count) * 2, 2));
    if (count > 0) {
        src_short_to_float_array(reinterpret_cast<const short*>(frames), in_.data(), static_cast<int>(count * 2));
    }
    const double ratio = static_cast<double>(kOpusRate) / kSampleRate;
    out_.resize(static_cast<size_t>(count * ratio) * 2 + 4096);
    SRC_DATA data = {};
    data.data_in = in_.data();
    data.input_frames = count;
    data.src_ratio = ratio;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
        data.data_out = out_.data();
        data.output_frames = static_cast<long>(out_.size() / 2);
        if (const int problem = src_process(resampler_, &data); problem != 0) {
            error_ = src_strerror(problem);
            return false;
        }
        if (sf_writef_float(file_, out_.data(), data.output_frames_gen) != data.output_frames_gen) {
            error_ = sf_strerror(file_);
            return false;
        }
        data.data_in += data.input_frames_used * 2;
        data.input_frames -= data.input_frames_used;
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return true;
    }
}

bool AudioEncoder::write(const uint32_t* frames, uint32_t count) {
    if (resampler_ != nullptr) return resample(frames, count, false);
    const short* samples = reinterpret_cast<const short*>(frames);
    if (!lossless_) {
        // The MP3 encoder garbles 16-bit input here; all lossy encoders work
        // on floats anyway.
        in_.resize(static_cast<size_t>(count) * 2);
        src_short_to_float_array(samples, in_.data(), static_cast<int>(count * 2));
        if (sf_writef_float(file_, in_.data(), count) != count) {
            error_ = sf_strerror(file_);
            return false;
        }
        return true;
    }
    if (sf_writef_short(file_, samples, count) != count) {
        error_ = sf_strerror(file_);
        return false;
    }
    return true;
}

bool AudioEncoder::finish() {
    bool ok = resampler_ == nullptr || resample(nullptr, 0, true);
    if (sf_close(file_) != 0 && ok) {
        error_ = "the encoder could not finish the file";
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

#endif
