#pragma once
// Compressed and lossless audio files through libsndfile: FLAC, Ogg Vorbis,
// Ogg Opus and MP3, chosen by the file's extension. WAVE and raw PCM are
// written by songtool itself and never come here. The Windows build has no
// encoders: there open() refuses every format.
#ifdef SONGTOOL_FULL
#include <sndfile.h>
#include <samplerate.h>
#else
typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;
#endif

#include <cstdint>
#include <string>
#include <vector>

enum class AudioFormat { Wav, Flac, Ogg, Opus, Mp3 };

// The format an extension names: wav, flac, ogg (or oga), opus, mp3, in
// any case, without the dot. False for any other.
bool audioFormatNamed(const std::string& extension, AudioFormat& format);
// The format a file name asks for by its extension. A name without one (a
// device, "-") is WAVE. False, with the reason in `error`, for an
// extension of no format songtool writes.
bool audioFormatFor(const std::string& path, AudioFormat& format, std::string& error);
const char* audioFormatName(AudioFormat format);

class AudioEncoder {
public:
    AudioEncoder() = default;
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;
    ~AudioEncoder();

    // Starts a file of the given format on an open, seekable descriptor,
    // which stays open. False, with the reason in error(), when the library
    // refuses. Every byte the library writes goes through this class, so a
    // failed write (a full disk) fails write() or finish() with the system's
    // reason, whatever the library itself makes of it.
    bool open(int fd, AudioFormat format, const std::string& title);
    // Frames as the engine makes them: 16-bit left, then right.
    bool write(const uint32_t* frames, uint32_t count);
    // Flushes what the encoder holds and ends the stream.
    bool finish();
    const std::string& error() const { return error_; }

private:
    bool resample(const uint32_t* frames, uint32_t count, bool last);
    // The library's result, checked against a failed write of its bytes.
    bool check(bool libraryOk);

    static int64_t fileLength(void* self);
    static int64_t seek(int64_t offset, int whence, void* self);
    static int64_t read(void* bytes, int64_t count, void* self);
    static int64_t writeBytes(const void* bytes, int64_t count, void* self);
    static int64_t tell(void* self);

    SNDFILE* file_ = nullptr;
    bool lossless_ = false;
    SRC_STATE* resampler_ = nullptr;  // Opus only: it plays 48,000 Hz
    std::vector<float> in_, out_;
    std::string error_;
    int fd_ = -1;
    int writeErrno_ = 0;  // the first write that failed
};
