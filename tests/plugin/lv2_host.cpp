/*
 * Counts heap calls made while the plugin's run() or its worker responses execute, by defining the
 * C allocator's entry points as wrappers that bump a counter when the counting flag is set and
 * then call glibc's own functions. Lv2Host loads the plugin from the bundle and connects every
 * port to buffers it owns. play() cuts the frames into blocks of kBlock and writes one atom
 * sequence per block, holding any pending song request and the MIDI events that fall in that
 * block. After each run() the work queued in fixed slots is done and its responses are delivered.
 * State save and restore reach the controls_ array by port symbol.
 */
#include "lv2_host.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The allocator's own entry points, so that the ones below can count and pass on.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Set only around run() and work_response(), so allocations made by the host itself, by the tests
// or by work() are not counted.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Relaxed order is enough: the count is only compared between calls made on the same thread.
void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    count();
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    count();
    // aligned_alloc and posix_memalign both go to memalign, so they are counted once each, like
    // malloc.
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    count();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : 12;
}
void free(void* p) {
    // A free of null is passed on but not counted, as it releases nothing.
    if (p) count();
    __libc_free(p);
}
}

long allocationsInRun() { return allocations.load(); }

Lv2Host::Lv2Host(double rate) : world_(lilv_world_new()) {
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, LV2_BUNDLE);
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world_, "urn:songplayer:instrument");
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (!plugin_) return;

    // Each feature gets this host as its handle; the static callbacks cast it back to reach ids_,
    // the slots and log_.
    mapFeature_ = {this, mapUri};
    unmapFeature_ = {this, unmapUri};
    scheduleFeature_ = {this, schedule};
    logFeature_ = {this, printLog, vprintLog};
    features_[0] = {LV2_URID__map, &mapFeature_};
    features_[1] = {LV2_URID__unmap, &unmapFeature_};
    features_[2] = {LV2_WORKER__schedule, &scheduleFeature_};
    features_[3] = {LV2_LOG__log, &logFeature_};
    // The plugin reads the feature list up to its null entry, so the list holds five pointers for
    // four features.
    for (int i = 0; i < 4; ++i) featureList_[i] = &features_[i];
    featureList_[4] = nullptr;
    // The slots are allocated here, before any run(), so that queuing work during run() copies
    // into them and never allocates.
    work_.reset(new Slot[kSlots]);
    responses_.reset(new Slot[kSlots]);
    eventBuffer_.resize(1 << 16);
    lv2_atom_forge_init(&forge_, &mapFeature_);
    for (auto& o : out_) o.resize(kBlock);

    instance_ = lilv_plugin_instantiate(plugin_, rate, featureList_);
    if (!instance_) return;
    worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    LilvNode* controlPort = lilv_new_uri(world_, LV2_CORE__ControlPort);
    LilvNode* audioPort = lilv_new_uri(world_, LV2_CORE__AudioPort);
    LilvNode* inputPort = lilv_new_uri(world_, LV2_CORE__InputPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    controls_.assign(ports, 0.0f);
    symbols_.resize(ports);
    int audio = 0;
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        symbols_[i] = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
        if (lilv_port_is_a(plugin_, port, controlPort)) {
            if (lilv_port_is_a(plugin_, port, inputPort)) {
                LilvNode* def = nullptr;
                lilv_port_get_range(plugin_, port, &def, nullptr, nullptr);
                // An input control starts at its declared default, or 0 when none is declared.
                controls_[i] = def ? lilv_node_as_float(def) : 0.0f;
                lilv_node_free(def);
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            } else {
                // An output control port is taken to be the latency report, read back by
                // latency().
                lilv_instance_connect_port(instance_, i, &latency_);
            }
        } else if (lilv_port_is_a(plugin_, port, audioPort)) {
            // Audio ports fill out_[0], then out_[1], in port order.
            lilv_instance_connect_port(instance_, i, out_[audio++].data());
        } else {
            // Every port that is neither control nor audio shares the one 64 KiB event buffer.
            lilv_instance_connect_port(instance_, i, eventBuffer_.data());
        }
    }
    lilv_node_free(controlPort);
    lilv_node_free(audioPort);
    lilv_node_free(inputPort);
    lilv_instance_activate(instance_);
}

Lv2Host::~Lv2Host() {
    if (instance_) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

LV2_URID Lv2Host::map(const char* uri) { return mapUri(this, uri); }

LV2_URID Lv2Host::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    Lv2Host& self = *static_cast<Lv2Host*>(handle);
    // IDs count up from 1, leaving 0 unused as LV2 reserves it: the first new URI gets 1, the next
    // 2, and a URI seen before returns its existing ID without adding a name.
    auto [it, added] = self.ids_.emplace(uri, static_cast<LV2_URID>(self.names_.size() + 1));
    if (added) self.names_.push_back(uri);
    return it->second;
}

const char* Lv2Host::unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    Lv2Host& self = *static_cast<Lv2Host*>(handle);
    // Unknown IDs, including 0, give null.
    return urid >= 1 && urid <= self.names_.size() ? self.names_[urid - 1].c_str() : nullptr;
}

LV2_Worker_Status Lv2Host::queue(Slot* slots, int& count, uint32_t size, const void* data) {
    // A full queue or a message longer than a slot is refused with no space, leaving the queue as
    // it was.
    if (count == kSlots || size > kSlotBytes) return LV2_WORKER_ERR_NO_SPACE;
    Slot& slot = slots[count++];
    slot.size = size;
    std::memcpy(slot.data, data, size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2Host::schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    Lv2Host& self = *static_cast<Lv2Host*>(handle);
    return queue(self.work_.get(), self.workCount_, size, data);
}

LV2_Worker_Status Lv2Host::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    Lv2Host& self = *static_cast<Lv2Host*>(handle);
    return queue(self.responses_.get(), self.responseCount_, size, data);
}

int Lv2Host::printLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vprintLog(handle, type, format, args);
    va_end(args);
    return n;
}

int Lv2Host::vprintLog(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    char text[2048];
    // Messages are cut to 2,047 characters in log_, while the returned count is the length before
    // the cut.
    const int n = std::vsnprintf(text, sizeof text, format, args);
    static_cast<Lv2Host*>(handle)->log_ += text;
    return n;
}

void Lv2Host::runWorker() {
    // Work, then the responses, as a host does after the block. The
    // responses are taken on the audio thread: they count as run().
    for (int i = 0; i < workCount_; ++i) worker_->work(lilv_instance_get_handle(instance_), respond, this, work_[i].size, work_[i].data);
    // respond() appends to responses_ during the loop above, so responses are only read once all
    // work is done.
    workCount_ = 0;
    counting = true;
    for (int i = 0; i < responseCount_; ++i)
        worker_->work_response(lilv_instance_get_handle(instance_), responses_[i].size, responses_[i].data);
    counting = false;
    responseCount_ = 0;
}

void Lv2Host::runBlock(uint32_t frames) {
    // Only the plugin's run() is counted here; runWorker() sets the flag again just for the
    // responses.
    counting = true;
    lilv_instance_run(instance_, frames);
    counting = false;
    runWorker();
}

void Lv2Host::play(uint32_t frames, const std::vector<MidiEvent>& events, std::vector<float>& left,
                   std::vector<float>& right) {
    // Mapping may allocate the first time a URI is seen, but counting is off here.
    const LV2_URID midiType = map(LV2_MIDI__MidiEvent);
    // For example, 44,100 frames run as 172 blocks of 256 (44,032 frames) and then one block of
    // 68.
    for (uint32_t start = 0; start < frames; start += kBlock) {
        const uint32_t n = std::min(kBlock, frames - start);
        // The forge restarts at the buffer's start each block, so the plugin sees only this
        // block's sequence.
        lv2_atom_forge_set_buffer(&forge_, eventBuffer_.data(), eventBuffer_.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
        // A requested song goes out once, as a patch:Set at frame 0 of the next block, before any
        // MIDI event.
        if (!pendingSong_.empty()) {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge_, 0);
            lv2_atom_forge_object(&forge_, &object, 0, map(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge_, map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge_, map("urn:songplayer:song"));
            lv2_atom_forge_key(&forge_, map(LV2_PATCH__value));
            lv2_atom_forge_path(&forge_, pendingSong_.c_str(), static_cast<uint32_t>(pendingSong_.size()));
            lv2_atom_forge_pop(&forge_, &object);
            pendingSong_.clear();
        }
        // Event frames count from the start of this call; each one is written at its offset inside
        // the block that holds it.
        for (const MidiEvent& e : events)
            if (e.frame >= start && e.frame < start + n) {
                lv2_atom_forge_frame_time(&forge_, e.frame - start);
                lv2_atom_forge_atom(&forge_, static_cast<uint32_t>(e.bytes.size()), midiType);
                lv2_atom_forge_write(&forge_, e.bytes.data(), static_cast<uint32_t>(e.bytes.size()));
            }
        lv2_atom_forge_pop(&forge_, &sequence);
        runBlock(n);
        // Only the first n samples of each output are appended, so a short last block adds no
        // stale samples.
        left.insert(left.end(), out_[0].begin(), out_[0].begin() + n);
        right.insert(right.end(), out_[1].begin(), out_[1].begin() + n);
    }
}

// The song request travels in one block of silence; the worker runs after that block, so the load
// is handled before loadSong returns.
void Lv2Host::loadSong(const std::string& path) {
    pendingSong_ = path;
    std::vector<float> l, r;
    play(kBlock, {}, l, r);
}

// Every port with that symbol gets the value, and an unknown symbol changes nothing; the plugin
// reads it at the next run() through the connected port.
void Lv2Host::setControl(const std::string& symbol, float value) {
    for (size_t i = 0; i < symbols_.size(); ++i)
        if (symbols_[i] == symbol) controls_[i] = value;
}

// Each port is reported to lilv as a float pointing into controls_; an unknown symbol gets null
// with size and type 0.
const void* Lv2Host::portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
    Lv2Host& host = *static_cast<Lv2Host*>(self);
    for (size_t i = 0; i < host.symbols_.size(); ++i)
        if (host.symbols_[i] == symbol) {
            *size = sizeof(float);
            *type = host.map(LV2_ATOM__Float);
            return &host.controls_[i];
        }
    *size = *type = 0;
    return nullptr;
}

void Lv2Host::setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t) {
    // Only float-sized values are applied, and the type is not checked.
    if (size == sizeof(float)) {
        float v;
        std::memcpy(&v, value, sizeof v);
        static_cast<Lv2Host*>(self)->setControl(symbol, v);
    }
}

std::string Lv2Host::saveState(const std::string& folder) {
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, &mapFeature_, nullptr, nullptr, nullptr,
                                                    folder.c_str(), portValue, this, 0, featureList_);
    char* text = lilv_state_to_string(world_, &mapFeature_, &unmapFeature_, state, "urn:songplayer:test-state", nullptr);
    // A state that cannot be written as text gives an empty string.
    std::string out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
}

void Lv2Host::restoreState(const std::string& text) {
    LilvState* state = lilv_state_new_from_string(world_, &mapFeature_, text.c_str());
    // Text that does not parse as a state leaves the plugin as it was.
    if (!state) return;
    lilv_state_restore(state, instance_, setPortValue, this, 0, featureList_);
    lilv_state_free(state);
}
