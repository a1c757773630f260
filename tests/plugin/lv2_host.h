#pragma once
// A small LV2 host on liblilv for the instrument's tests: it loads the
// bundle from the build, gives the plugin URID mapping, a log it keeps, a
// worker run after each block and the state extension, feeds MIDI and patch
// messages at their frames, and counts what is allocated inside run().
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Allocations (malloc, calloc, realloc, aligned forms and free) made while run()
// or the worker's response to the plugin ran.
long allocationsInRun();

struct MidiEvent {
    uint32_t frame;
    std::vector<uint8_t> bytes;
};

class Lv2Host {
public:
    static constexpr uint32_t kBlock = 256;
    explicit Lv2Host(double rate);
    ~Lv2Host();
    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    const LilvPlugin* plugin() const { return plugin_; }
    bool instantiated() const { return instance_ != nullptr; }
    // Stereo frames of `frames` frames with the events played at their frames
    // (frames counted from the start of this call).
    void play(uint32_t frames, const std::vector<MidiEvent>& events, std::vector<float>& left, std::vector<float>& right);
    // Asks the plugin to load a song file (patch:Set) in the next block, and runs one block.
    void loadSong(const std::string& path);
    void setControl(const std::string& symbol, float value);
    float latency() const { return latency_; }
    const std::string& log() const { return log_; }

    // The plugin's state as Turtle text, and a restore from such text.
    std::string saveState(const std::string& folder);
    void restoreState(const std::string& text);

    LV2_URID map(const char* uri);

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data);
    static int printLog(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int vprintLog(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    void runBlock(uint32_t frames);
    void runWorker();

    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> names_;
    LV2_URID_Map mapFeature_;
    LV2_URID_Unmap unmapFeature_;
    LV2_Worker_Schedule scheduleFeature_;
    LV2_Log_Log logFeature_;
    LV2_Feature features_[4];
    const LV2_Feature* featureList_[5];
    std::string log_;

    // Work asked for during run(), kept without allocating: fixed slots.
    static constexpr int kSlots = 16;
    static constexpr uint32_t kSlotBytes = 8192;
    struct Slot {
        uint32_t size;
        uint8_t data[kSlotBytes];
    };
    static LV2_Worker_Status queue(Slot* slots, int& count, uint32_t size, const void* data);
    std::unique_ptr<Slot[]> work_, responses_;
    int workCount_ = 0, responseCount_ = 0;

    std::vector<uint8_t> eventBuffer_;
    LV2_Atom_Forge forge_;
    std::vector<float> out_[2];
    std::vector<float> controls_;
    std::vector<std::string> symbols_;
    float latency_ = -1;
    std::string pendingSong_;
};
