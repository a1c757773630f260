// The LV2 wrapper around the instrument core: ports, MIDI and patch
// messages from the event port, a song file loaded on the host's worker
// thread, the song saved in the host's session, and resampling to the
// host's rate. Only lv2_descriptor is exported.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/live_instrument.h"
#include "plugin/resampler.h"

namespace {

constexpr const char* kPluginUri = "urn:songplayer:instrument";
constexpr const char* kSongUri = "urn:songplayer:song";    // the song file, an atom:Path
constexpr const char* kImageUri = "urn:songplayer:image";  // the song image itself, an atom:Chunk

// Port indices; control c sits at port kPortFirstControl + c, so with four fixed ports, port 4 is
// control 0.
enum Port : uint32_t { kPortEvents, kPortLeft, kPortRight, kPortLatency, kPortFirstControl };

// Mapped once in instantiate; the field order here must match the order of the initializer list
// there.
struct Uris {
    LV2_URID midiEvent, atomPath, atomUrid, atomChunk, atomObject, patchSet, patchProperty, patchValue, song, image;
};

// Worker messages: load the file whose path follows, or free a song played before.
enum class Work : uint32_t { load, free };
// Crosses the worker's copied buffer as raw bytes; work() reads it back only when the kind is free
// and the size matches exactly.
struct FreeMessage {
    Work kind;
    LiveSong* song;
};

// Room for songs swapped out by play() and waiting for run() to hand them to the worker.
constexpr int kRetiredSlots = 8;

// Scans the null-terminated feature array; a null array or an absent URI gives nullptr.
template <class T>
T* featureOf(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (!std::strcmp(features[i]->URI, uri)) return static_cast<T*>(features[i]->data);
    return nullptr;
}

struct Instrument {
    LV2_URID_Map* map = nullptr;
    LV2_Log_Logger logger{};
    LV2_Worker_Schedule* schedule = nullptr;
    Uris uris{};

    const LV2_Atom_Sequence* events = nullptr;
    float* out[2] = {};
    float* latency = nullptr;
    const float* controls[kControlCount] = {};
    // The last value read from each control port, so that a port left unchanged is not sent to the
    // core again.
    float seen[kControlCount] = {};
    bool controlsSeen = false;

    std::unique_ptr<LiveInstrument> core;
    std::atomic<LiveSong*> current{nullptr};  // what save() reads
    std::mutex saving;                        // held by save() and by the worker that frees a song
    LiveSong* retired[kRetiredSlots] = {};    // swapped out, to be freed by the worker
    std::unique_ptr<Resampler> resampler;     // null at 44,100 Hz

    // Frees the songs still parked in slots and the current one; a song already handed to the
    // worker has had its slot cleared in run().
    ~Instrument() {
        for (LiveSong* s : retired) delete s;
        delete current.load();
    }

    // Reached from workResponse; the old song is parked in the first free slot rather than deleted
    // here.
    void play(LiveSong* song) {
        LiveSong* old = core->swapSong(song);
        current.store(song);
        for (LiveSong*& slot : retired)
            if (!slot) {
                slot = old;
                return;
            }
        retire(old);  // every slot taken: nothing else can free it soon
    }

    // Deleting under the lock means a save() that loaded a song just before it was swapped out
    // finishes reading it before it is freed.
    void retire(LiveSong* song) {
        std::lock_guard<std::mutex> lock(saving);
        delete song;
    }

    // Events that change what plays, applied at their frame.
    void midi(const uint8_t* m, uint32_t size) {
        // The channel is the status byte's low 4 bits; each case checks that its data bytes are
        // present and masks them to 7 bits.
        if (size < 1) return;
        const int channel = m[0] & 15;
        switch (lv2_midi_message_type(m)) {
            case LV2_MIDI_MSG_NOTE_ON: if (size >= 3) core->noteOn(channel, m[1] & 127, m[2] & 127); break;
            case LV2_MIDI_MSG_NOTE_OFF: if (size >= 3) core->noteOff(channel, m[1] & 127); break;
            case LV2_MIDI_MSG_PGM_CHANGE: if (size >= 2) core->programChange(channel, m[1] & 127); break;
            case LV2_MIDI_MSG_CONTROLLER: if (size >= 3) core->controlChange(channel, m[1] & 127, m[2] & 127); break;
            default: break;
        }
    }

    // Acts only on a patch:Set whose property is the song URI and whose value is an atom:Path, and
    // only when the host offers a worker.
    void message(const LV2_Atom_Object* object) {
        if (object->body.otype != uris.patchSet || !schedule) return;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, 0);
        if (!property || property->type != uris.atomUrid ||
            reinterpret_cast<const LV2_Atom_URID*>(property)->body != uris.song || !value ||
            value->type != uris.atomPath)
            return;
        // The message is the kind, then the path: the host copies it.
        struct {
            Work kind;
            char path[4096];
        } load{Work::load, {}};
        // The atom's size counts the path's ending 0; refusing 4096 or more keeps load.path[4095]
        // at 0, so a 4095-byte value still ends in 0.
        if (value->size >= sizeof load.path) {
            lv2_log_error(&logger, "songplayer: the song's path is too long\n");
            return;
        }
        std::memcpy(load.path, LV2_ATOM_BODY_CONST(value), value->size);
        // Only the kind and the path's own bytes are sent: a 20-byte value sends sizeof(Work) + 20
        // bytes, not the whole struct.
        schedule->schedule_work(schedule->handle, static_cast<uint32_t>(sizeof(Work) + value->size), &load);
    }

    // Renders output frames [from, to) through the resampler when there is one, else straight from
    // the core; an empty or reversed span does nothing.
    void renderSpan(uint32_t from, uint32_t to) {
        if (to <= from) return;
        if (resampler) resampler->render(out[0] + from, out[1] + from, to - from);
        else core->render(out[0] + from, out[1] + from, to - from);
    }

    // The first call records every connected port but sends only the controls below
    // kControlFirstLive; later calls send any control whose port value has changed.
    void readControls() {
        for (uint32_t c = 0; c < kControlCount; ++c) {
            if (!controls[c]) continue;  // a host that leaves a control unconnected
            const float value = *controls[c];
            if (controlsSeen && value == seen[c]) continue;
            seen[c] = value;
            // At the start the live parameters stay as the presets have them.
            if (controlsSeen || c < kControlFirstLive) core->setControl(static_cast<Control>(c), value);
        }
        controlsSeen = true;
    }
};

// The logger is set up before the map check so that a missing map can still be reported; returning
// null lets the unique_ptr free the instance.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    auto self = std::make_unique<Instrument>();
    self->map = featureOf<LV2_URID_Map>(features, LV2_URID__map);
    self->schedule = featureOf<LV2_Worker_Schedule>(features, LV2_WORKER__schedule);
    lv2_log_logger_init(&self->logger, self->map, featureOf<LV2_Log_Log>(features, LV2_LOG__log));
    if (!self->map) {
        lv2_log_error(&self->logger, "songplayer: the host does not map URIs\n");
        return nullptr;
    }
    auto uri = [&](const char* s) { return self->map->map(self->map->handle, s); };
    self->uris = {uri(LV2_MIDI__MidiEvent), uri(LV2_ATOM__Path),  uri(LV2_ATOM__URID), uri(LV2_ATOM__Chunk),
                  uri(LV2_ATOM__Object),    uri(LV2_PATCH__Set),  uri(LV2_PATCH__property),
                  uri(LV2_PATCH__value),    uri(kSongUri),        uri(kImageUri)};
    // The instance owns the built-in song through current; the core is given the same pointer.
    LiveSong* song = builtInLiveSong().release();
    self->current.store(song);
    self->core = std::make_unique<LiveInstrument>(song);
    // At exactly kSampleRate the core renders straight to the ports and there is no resampler.
    if (rate != static_cast<double>(kSampleRate)) {
        std::string error;
        self->resampler = Resampler::make(*self->core, rate, error);
        if (!self->resampler) {
            lv2_log_error(&self->logger, "songplayer: %s\n", error.c_str());
            return nullptr;
        }
    }
    return self.release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Instrument& self = *static_cast<Instrument*>(handle);
    switch (port) {
        case kPortEvents: self.events = static_cast<const LV2_Atom_Sequence*>(data); break;
        case kPortLeft: self.out[0] = static_cast<float*>(data); break;
        case kPortRight: self.out[1] = static_cast<float*>(data); break;
        case kPortLatency: self.latency = static_cast<float*>(data); break;
        default:
            // The subtraction is unsigned, so a port past the last control gives an index at or
            // above kControlCount and is ignored.
            if (port - kPortFirstControl < kControlCount) self.controls[port - kPortFirstControl] = static_cast<const float*>(data);
    }
}

void run(LV2_Handle handle, uint32_t frames) {
    Instrument& self = *static_cast<Instrument*>(handle);
    // The resampler's measured delay is reported on each cycle; it is 0 when there is no
    // resampler.
    if (self.latency) *self.latency = self.resampler ? static_cast<float>(self.resampler->latency()) : 0.0f;
    // A slot is cleared only when the worker accepts the message; otherwise the same song is
    // offered again on the next cycle.
    if (self.schedule)
        for (LiveSong*& slot : self.retired)
            if (slot) {
                const FreeMessage message{Work::free, slot};
                if (self.schedule->schedule_work(self.schedule->handle, sizeof message, &message) == LV2_WORKER_SUCCESS)
                    slot = nullptr;
            }
    // Without both output buffers nothing is rendered and the cycle's events are not read.
    if (!self.out[0] || !self.out[1]) return;
    self.readControls();
    uint32_t done = 0;
    // Each event splits the rendering at its frame. With 256 frames and events at 10 and 300:
    // frames 0 to 10 are rendered, then the first event is applied; 300 is clamped to 256, so 10
    // to 256 are rendered before the second event, and the final span is empty.
    if (self.events) LV2_ATOM_SEQUENCE_FOREACH(self.events, event) {
        const uint32_t at = static_cast<uint32_t>(std::min<int64_t>(event->time.frames, frames));
        self.renderSpan(done, at);
        // The max keeps done from moving back when an event's time is earlier than one before it.
        done = std::max(done, at);
        if (event->body.type == self.uris.midiEvent)
            self.midi(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)), event->body.size);
        else if (event->body.type == self.uris.atomObject)
            self.message(reinterpret_cast<const LV2_Atom_Object*>(&event->body));
    }
    self.renderSpan(done, frames);
}

void cleanup(LV2_Handle handle) { delete static_cast<Instrument*>(handle); }

// The worker thread: loads a song file, or frees a song played before.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle target,
                       uint32_t size, const void* data) {
    Instrument& self = *static_cast<Instrument*>(handle);
    Work kind;
    // A message shorter than the kind is refused; a free message must match its exact size, and
    // anything else is read as a path to load.
    if (size < sizeof kind) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&kind, data, sizeof kind);
    if (kind == Work::free && size == sizeof(FreeMessage)) {
        FreeMessage message;
        std::memcpy(&message, data, sizeof message);
        self.retire(message.song);
        return LV2_WORKER_SUCCESS;
    }
    const char* text = static_cast<const char*>(data) + sizeof kind;
    // strnlen stops at the end of the message, so a path with no ending 0 cannot read past it.
    const std::string path(text, strnlen(text, size - sizeof kind));  // the atom's text ends in a 0
    std::string error;
    std::unique_ptr<LiveSong> song = liveSongFromFile(path, error);
    // On failure nothing is sent back, so the song playing stays as it is.
    if (!song) {
        lv2_log_error(&self.logger, "songplayer: %s; the song playing stays\n", error.c_str());
        return LV2_WORKER_ERR_UNKNOWN;
    }
    // Ownership passes through the response as pointer bytes and is taken up again in
    // workResponse.
    LiveSong* ready = song.release();
    return respond(target, sizeof ready, &ready);
}

LV2_Worker_Status workResponse(LV2_Handle handle, uint32_t size, const void* data) {
    LiveSong* song;
    // Anything but a single pointer's worth of bytes is refused.
    if (size != sizeof song) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&song, data, sizeof song);
    static_cast<Instrument*>(handle)->play(song);
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const* features) {
    Instrument& self = *static_cast<Instrument*>(handle);
    // Held for the whole save, so the worker cannot free the song being stored.
    std::lock_guard<std::mutex> lock(self.saving);
    const LiveSong* song = self.current.load();
    // The built-in song has an empty image, so nothing is stored and a later restore finds nothing
    // to load.
    if (song->image.empty()) return LV2_STATE_SUCCESS;  // the built-in song: nothing to keep
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    store(state, self.uris.image, song->image.data(), song->image.size(), self.uris.atomChunk, flags);
    if (song->path.empty()) return LV2_STATE_SUCCESS;
    LV2_State_Map_Path* mapPath = featureOf<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
    // The host may turn the path into one relative to the session; without that feature, or when
    // it returns null, the path is stored as it is.
    char* abstract = mapPath ? mapPath->abstract_path(mapPath->handle, song->path.c_str()) : nullptr;
    const std::string path = abstract ? abstract : song->path;
    std::free(abstract);
    // The size counts the ending 0, which restore's strnlen relies on.
    store(state, self.uris.song, path.c_str(), path.size() + 1, self.uris.atomPath, flags);
    return LV2_STATE_SUCCESS;
}

// Restoring happens off the audio thread and never during run(): the song
// is swapped in at once. A saved image is used first (the file may have
// moved since); the file only when there is no image or it is refused.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const* features) {
    Instrument& self = *static_cast<Instrument*>(handle);
    size_t imageSize = 0, pathSize = 0;
    uint32_t imageType = 0, pathType = 0, flags = 0;
    const void* image = retrieve(state, self.uris.image, &imageSize, &imageType, &flags);
    const void* pathValue = retrieve(state, self.uris.song, &pathSize, &pathType, &flags);
    std::string path;
    // A stored path is used only when its type is atom:Path, and the host may turn it back into an
    // absolute path.
    if (pathValue && pathType == self.uris.atomPath) {
        const std::string stored(static_cast<const char*>(pathValue), strnlen(static_cast<const char*>(pathValue), pathSize));
        LV2_State_Map_Path* mapPath = featureOf<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
        char* absolute = mapPath ? mapPath->absolute_path(mapPath->handle, stored.c_str()) : nullptr;
        path = absolute ? absolute : stored;
        std::free(absolute);
    }
    // With neither an image nor a path stored, the song playing stays and the restore succeeds.
    if (!image && path.empty()) return LV2_STATE_SUCCESS;
    std::string error;
    std::unique_ptr<LiveSong> song;
    if (image && imageType == self.uris.atomChunk) {
        const uint8_t* bytes = static_cast<const uint8_t*>(image);
        // When the image loads, the path is kept with it, so a later save stores both again.
        song = liveSongFromImage(std::vector<uint8_t>(bytes, bytes + imageSize), path.empty() ? "the saved song" : path,
                                 error);
        if (song) song->path = path;
    }
    // The file is tried when there is no usable image or the image was refused; its error then
    // replaces the image's.
    if (!song && !path.empty()) song = liveSongFromFile(path, error);
    if (!song) {
        lv2_log_error(&self.logger, "songplayer: %s; the song playing stays\n", error.c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
    // The old song is deleted at once through retire() rather than parked in a slot.
    LiveSong* old = self.core->swapSong(song.get());
    self.current.store(song.release());
    self.retire(old);
    return LV2_STATE_SUCCESS;
}

const void* extensionData(const char* uri) {
    // The worker interface has no end_run callback.
    static const LV2_Worker_Interface worker{work, workResponse, nullptr};
    static const LV2_State_Interface stateInterface{save, restore};
    if (!std::strcmp(uri, LV2_WORKER__interface)) return &worker;
    if (!std::strcmp(uri, LV2_STATE__interface)) return &stateInterface;
    return nullptr;
}

// The plugin has no activate or deactivate callbacks.
const LV2_Descriptor kDescriptor{kPluginUri, instantiate, connectPort, nullptr, run, nullptr, cleanup, extensionData};

}  // namespace

// The library holds one plugin, at index 0.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
