/*
 * Caches engine snapshots on disk so that playback from a later point can resume instead of
 * rendering from the start. The constructor builds a key by chaining FNV-1a over the image, the
 * raw mutes, the vector path's name and facts about the running executable; with no absolute cache
 * folder the key stays empty and load and save do nothing. save writes a header and the raw Engine
 * bytes to a per-process temporary file, renames it into place as KEY-BUFFERS.snap, and trims the
 * folder. load picks the file of this key with the most buffers that does not pass the wanted
 * frame, checks it fully, and resumes the stream; a file that fails any check is deleted.
 */
#include "snapshot_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "wide/simd_path.h"
#include "wide/wide_frames.h"
#include "engine/engine_copy.h"

namespace {

namespace fs = std::filesystem;

// 64 MiB: 64 shifted left by 20 bits.
constexpr uintmax_t kFolderLimit = uintmax_t{64} << 20;
constexpr char kMagic[8] = {'S', 'G', 'S', 'N', 'A', 'P', '2', '\0'};

// Written and read as raw bytes in this build's layout, which the build digest in the key ties to
// the build that reads it.
struct Header {
    char magic[8];
    uint64_t engineBytes;
    // load passes this address to adoptEngineBytes.
    uint64_t origin;  // where the engine stood when it was written
    uint64_t buffers;
    uint64_t digest;  // of the engine's bytes
};

// 64-bit FNV-1a. The `hash` parameter lets a digest carry on from an earlier one, which is how the
// key is chained piece by piece.
uint64_t fnv1a(const void* bytes, size_t size, uint64_t hash = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// The digest of an engine's bytes: FNV-1a over 8-byte words, a few times
// faster than over bytes on a megabyte that --from reads before it plays.
uint64_t engineDigest(const Engine& engine) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&engine);
    constexpr size_t kWords = sizeof(Engine) / 8;
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < kWords; ++i) {
        uint64_t word;
        // memcpy reads each word without depending on its alignment.
        std::memcpy(&word, bytes + 8 * i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    // Bytes past the last whole word go through the byte-wise hash, continuing from the word hash.
    return fnv1a(bytes + 8 * kWords, sizeof(Engine) % 8, hash);
}

std::string cacheFolder() {
    // Only an absolute path is used. Otherwise ~/.cache/songtool, or no cache at all.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/songtool";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/songtool";
    }
    return "";
}

// This build of songtool: a snapshot's bytes mean something only to the
// build that wrote them.
uint64_t buildDigest() {
    struct stat st;
    // When the executable cannot be stat'ed, the digest is 0.
    if (stat("/proc/self/exe", &st) != 0) return 0;
    // A rebuilt or replaced binary changes its size, modification time or inode, and so changes
    // the key.
    const int64_t facts[] = {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                             static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ino),
                             static_cast<int64_t>(sizeof(Engine))};
    return fnv1a(facts, sizeof facts);
}

// "KEY-BUFFERS.snap" of this key; false for another file.
bool placeOf(const fs::path& file, const std::string& key, uint64_t& buffers) {
    const std::string name = file.filename().string();
    // The name must be longer than the key plus "-" and ".snap", so at least one character lies
    // between them. Temporary ".part" files never match.
    if (name.size() <= key.size() + 6 || name.compare(0, key.size() + 1, key + "-") != 0 ||
        name.compare(name.size() - 5, 5, ".snap") != 0) {
        return false;
    }
    const std::string digits = name.substr(key.size() + 1, name.size() - key.size() - 6);
    // At most nine digits, so the count stays below 2^32 and later fits the uint32_t that resume
    // takes.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    buffers = std::stoull(digits);
    return true;
}

// Leaves the folder within its limit, removing the files used longest ago.
void trim(const std::string& folder) {
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    uintmax_t total = 0;
    // The error_code overloads ignore failures instead of throwing. Snapshots of every key count
    // against the limit.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || entry.path().extension() != ".snap") continue;
        total += entry.file_size(error);
        files.emplace_back(entry.last_write_time(error), entry.path());
    }
    // Pairs sort by write time, oldest first, and load refreshes that time on use.
    std::sort(files.begin(), files.end());
    for (const auto& [time, path] : files) {
        if (total <= kFolderLimit) break;
        // min keeps the total from wrapping when a file's size has changed since it was counted.
        total -= std::min(total, fs::file_size(path, error));
        fs::remove(path, error);
    }
}

}  // namespace

SnapshotFiles::SnapshotFiles(const std::vector<uint8_t>& image, const SendMutes& mutes) : folder_(cacheFolder()) {
    if (folder_.empty()) return;
    uint64_t key = fnv1a(image.data(), image.size());
    // Raw bytes of the mutes, padding included.
    key = fnv1a(&mutes, sizeof mutes, key);
    const char* path = simdPathName(chooseSimdPath());
    key = fnv1a(path, std::strlen(path), key);
    const uint64_t build = buildDigest();
    key = fnv1a(&build, sizeof build, key);
    char text[17];
    // Sixteen lowercase hex digits plus the terminating NUL fill `text`.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    key_ = text;
}

bool SnapshotFiles::load(FrameStream& stream, uint64_t frame, const SongView& song) const {
    if (key_.empty()) return false;
    std::error_code error;
    fs::path best;
    uint64_t bestBuffers = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
        uint64_t buffers = 0;
        // Only files that start at or before `frame` qualify, and the one with the most buffers
        // wins. A count of 0, which save never writes, is never chosen.
        if (placeOf(entry.path(), key_, buffers) && buffers * kBufferFrames <= frame && buffers > bestBuffers) {
            best = entry.path();
            bestBuffers = buffers;
        }
    }
    if (bestBuffers == 0) return false;
    FILE* file = std::fopen(best.c_str(), "rb");
    if (file == nullptr) return false;
    Header header;
    // Every byte is read from the file: the engine is not cleared first.
    const auto engine = std::make_unique_for_overwrite<Engine>();
    // Checks short-circuit in order: the header, the magic, the engine size, a buffer count that
    // matches the name, the engine bytes, and no byte after them.
    const bool read = std::fread(&header, sizeof header, 1, file) == 1 &&
                      std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.engineBytes == sizeof(Engine) &&
                      header.buffers == bestBuffers &&
                      std::fread(static_cast<void*>(engine.get()), sizeof(Engine), 1, file) == 1 &&
                      std::fgetc(file) == EOF;
    std::fclose(file);
    // A file failing any check is deleted, so it is not tried again.
    if (!read || engineDigest(*engine) != header.digest ||
        !adoptEngineBytes(*engine, static_cast<uintptr_t>(header.origin))) {
        fs::remove(best, error);
        return false;
    }
    // Used now: the last to go when the folder is trimmed.
    fs::last_write_time(best, fs::file_time_type::clock::now(), error);
    selectRenderPath(*engine);
    return stream.resume(*engine, static_cast<uint32_t>(bestBuffers), song, false);
}

bool SnapshotFiles::save(const Engine& engine, uint32_t buffers) const {
    if (key_.empty() || buffers == 0) return false;
    std::error_code error;
    fs::create_directories(folder_, error);
    const std::string path = folder_ + "/" + key_ + "-" + std::to_string(buffers) + ".snap";
    // The process id keeps two runs saving the same place from sharing a temporary file. The
    // rename makes the finished .snap appear whole.
    const std::string partial = path + "." + std::to_string(getpid()) + ".part";
    Header header;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.engineBytes = sizeof(Engine);
    header.origin = reinterpret_cast<uintptr_t>(&engine);
    header.buffers = buffers;
    header.digest = engineDigest(engine);
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                         std::fwrite(static_cast<const void*>(&engine), sizeof(Engine), 1, file) == 1;
    // fclose is checked because buffered writes can fail when the file closes.
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
        fs::remove(partial, error);
        return false;
    }
    // The new file has the latest write time, so trimming removes it last.
    trim(folder_);
    return true;
}
