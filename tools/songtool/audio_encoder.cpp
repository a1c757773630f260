/*
 * Maps file-name extensions to audio formats and, in the full build, writes FLAC, Ogg Vorbis, Ogg
 * Opus or MP3 through libsndfile onto a descriptor the caller owns. The library does all its file
 * I/O through the static callbacks, which find the encoder through the user pointer passed at
 * open. A failed write is remembered in writeErrno_, and check() turns it into the reported error.
 * Calls go open, then write any number of times, then finish. Opus goes through a libsamplerate
 * converter to 48 kHz first.
 */
#include "audio_encoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#ifdef SONGTOOL_FULL
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "song/format.h"

namespace {

constexpr int kOpusRate = 48000;

// The extension of the file's own name, without the dot; empty for none
// (a leading dot marks a hidden file, not an extension).
std::string extensionOf(const std::string& path) {
    // A dot before the last slash belongs to a directory, so "dir.d/name" gives an empty
    // extension. "name." also gives an empty string, because the substring after the final dot is
    // empty.
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= start) return "";
    return path.substr(dot + 1);
}

}  // namespace

bool audioFormatNamed(const std::string& extension, AudioFormat& format) {
    std::string ext = extension;
    // Lowercasing lets "WAV" or "Flac" match. On a false return, format is left unchanged.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "wav" || ext == "wave") format = AudioFormat::Wav;
    else if (ext == "flac") format = AudioFormat::Flac;
    else if (ext == "ogg" || ext == "oga") format = AudioFormat::Ogg;
    else if (ext == "opus") format = AudioFormat::Opus;
    else if (ext == "mp3") format = AudioFormat::Mp3;
    else return false;
    return true;
}

bool audioFormatFor(const std::string& path, AudioFormat& format, std::string& error) {
    const std::string ext = extensionOf(path);
    // Wav is set first so that a name without an extension (or ending in a dot) returns true as
    // WAVE.
    format = AudioFormat::Wav;
    if (ext.empty() || audioFormatNamed(ext, format)) return true;
    error = "'." + ext + "' is no audio format songtool writes: end the name in .wav, .flac, .ogg, .opus or .mp3 "
            "(or give --raw)";
    return false;
}

const char* audioFormatName(AudioFormat format) {
    switch (format) {
        case AudioFormat::Flac: return "FLAC";
        case AudioFormat::Ogg: return "Ogg Vorbis";
        case AudioFormat::Opus: return "Ogg Opus";
        case AudioFormat::Mp3: return "MP3";
        case AudioFormat::Wav: break;
    }
    // Wav breaks out of the switch, so Wav and any value the switch does not list both come out as
    // "WAVE".
    return "WAVE";
}

#ifndef SONGTOOL_FULL

AudioEncoder::~AudioEncoder() = default;
// Without SONGTOOL_FULL every format fails to open with a reason, and write and finish always
// return false.
bool AudioEncoder::open(int, AudioFormat format, const std::string&) {
    error_ = std::string(audioFormatName(format)) + " is not available in the Windows build";
    return false;
}
bool AudioEncoder::write(const uint32_t*, uint32_t) { return false; }
bool AudioEncoder::finish() { return false; }

#else

// finish() sets file_ to null, so a finished file is not closed twice. The descriptor itself is
// never closed here.
AudioEncoder::~AudioEncoder() {
    if (file_ != nullptr) sf_close(file_);
    if (resampler_ != nullptr) src_delete(resampler_);
}

int64_t AudioEncoder::fileLength(void* self) {
    struct stat info;
    // -1 tells the library that the length is unknown.
    return ::fstat(static_cast<AudioEncoder*>(self)->fd_, &info) == 0 ? info.st_size : -1;
}

int64_t AudioEncoder::seek(int64_t offset, int whence, void* self) {
    return ::lseek(static_cast<AudioEncoder*>(self)->fd_, offset, whence);
}

int64_t AudioEncoder::read(void* bytes, int64_t count, void* self) {
    const ssize_t got = ::read(static_cast<AudioEncoder*>(self)->fd_, bytes, static_cast<size_t>(count));
    // A read error is reported as 0 bytes, just as at the end of the file.
    return got < 0 ? 0 : got;
}

// The library may go on after a short write (its MP3 writer does): the
// first failure is kept, and every later write refused.
int64_t AudioEncoder::writeBytes(const void* bytes, int64_t count, void* self) {
    AudioEncoder& encoder = *static_cast<AudioEncoder*>(self);
    if (encoder.writeErrno_ != 0) return 0;
    const char* at = static_cast<const char*>(bytes);
    int64_t done = 0;
    while (done < count) {
        const ssize_t written = ::write(encoder.fd_, at + done, static_cast<size_t>(count - done));
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write is recorded as EIO. Otherwise the loop would spin without making
        // progress.
        if (written <= 0) {
            encoder.writeErrno_ = written < 0 ? errno : EIO;
            return done;
        }
        done += written;
    }
    return done;
}

int64_t AudioEncoder::tell(void* self) { return ::lseek(static_cast<AudioEncoder*>(self)->fd_, 0, SEEK_CUR); }

bool AudioEncoder::check(bool libraryOk) {
    // A failed system write overrides any message from the library, because it is the real cause.
    if (writeErrno_ != 0) {
        error_ = std::strerror(writeErrno_);
        return false;
    }
    // An error_ that is already set, such as the one from a failed open, is kept.
    if (!libraryOk && error_.empty()) error_ = file_ != nullptr ? sf_strerror(file_) : "the encoder failed";
    return libraryOk;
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
    fd_ = fd;
    // One static table serves every encoder, since each callback reaches its own encoder through
    // the user pointer.
    static SF_VIRTUAL_IO io = {fileLength, seek, read, writeBytes, tell};
    file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
    if (file_ == nullptr) {
        // sf_strerror with a null handle gives the reason the last open failed. check() still
        // prefers a write error, for example one from writing the header.
        error_ = sf_strerror(nullptr);
        return check(false);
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
        // Two channels, matching the interleaved stereo frames.
        resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &problem);
        if (resampler_ == nullptr) {
            error_ = src_strerror(problem);
            return false;
        }
    }
    return true;
}

bool AudioEncoder::resample(const uint32_t* frames, uint32_t count, bool last) {
    // At least two floats are kept so that data() is valid even for the final call, which passes
    // no frames.
    in_.resize(std::max<size_t>(static_cast<size_t>(count) * 2, 2));
    if (count > 0) {
        src_short_to_float_array(reinterpret_cast<const short*>(frames), in_.data(), static_cast<int>(count * 2));
    }
    const double ratio = static_cast<double>(kOpusRate) / kSampleRate;
    // Room for every converted frame plus 2048 spare frames. The loop below handles any shortfall
    // by writing and calling again.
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
        if (!check(sf_writef_float(file_, out_.data(), data.output_frames_gen) == data.output_frames_gen)) return false;
        // Input that the converter did not take is offered again on the next pass.
        data.data_in += data.input_frames_used * 2;
        data.input_frames -= data.input_frames_used;
        // For ordinary calls the function returns once the input is used up. For the last call it
        // keeps draining until the converter generates nothing, so its buffered tail is written.
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return true;
    }
}

bool AudioEncoder::write(const uint32_t* frames, uint32_t count) {
    if (resampler_ != nullptr) return resample(frames, count, false);
    // Each 32-bit frame holds two interleaved 16-bit samples, left then right.
    const short* samples = reinterpret_cast<const short*>(frames);
    if (!lossless_) {
        // The MP3 encoder garbles 16-bit input here; all lossy encoders work
        // on floats anyway.
        in_.resize(static_cast<size_t>(count) * 2);
        src_short_to_float_array(samples, in_.data(), static_cast<int>(count * 2));
        return check(sf_writef_float(file_, in_.data(), count) == count);
    }
    return check(sf_writef_short(file_, samples, count) == count);
}

bool AudioEncoder::finish() {
    // The file is closed even when draining fails. The error from draining is kept and takes
    // precedence.
    bool ok = resampler_ == nullptr || resample(nullptr, 0, true);
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    if (!ok) return false;
    // check() replaces this message with the system's reason if a byte write failed while closing.
    if (!closed) error_ = "the encoder could not finish the file";
    return check(closed);
}

#endif
