#pragma once
// A scripted platform for tests. It refuses the event, the device or one
// write on request, finishes buffers at once or in (faked) real time, can
// stall for good, and records every buffer handed to the device, every
// console write and every misuse: a buffer or header touched while queued.
// Time is counted in frames at 44,100 Hz and never slept.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

// What exitProcess throws, so that a test gets control back.
struct FakeExit {
    uint32_t code;
};

// Thrown when more buffers are written than the script allows: a song that
// never ends stops the test instead of hanging it.
struct FakeRunaway {};

class FakeConsole : public Console {
public:
    bool available = true;
    ConsoleGeometry geometry{80, 0, 0, 24};
    uint32_t queries = 0;
    std::vector<std::string> writes;

    bool queryGeometry(ConsoleGeometry& out) override {
        ++queries;
        if (available) out = geometry;
        return available;
    }
    void placeCursor(int32_t, int32_t) override {}
    void write(const char* bytes, uint32_t count) override { writes.emplace_back(bytes, count); }
};

class FakePlatform : public Platform {
public:
    enum class Finish { AtOnce, InRealTime };

    // The script.
    bool refuseEvent = false;
    uint32_t openResult = 0;
    uint32_t refusedWrite = 0;            // 1-based number of the write refused; 0: none
    Finish finish = Finish::AtOnce;
    uint32_t stallAfter = UINT32_MAX;     // buffers finished before the device stalls
    uint32_t writeLimit = 2000;

    // The record.
    FakeConsole fakeConsole;
    std::string output;                   // bytes written to the output handle
    std::vector<std::vector<uint8_t>> queued;  // each buffer's bytes when it was written
    std::vector<std::string> faults;
    uint32_t writes = 0;
    uint32_t finished = 0;
    uint32_t waits = 0;
    int64_t now = 0;
    int64_t lastWaitStart = -1;
    int64_t exitTime = -1;
    bool deviceOpen = false;
    bool deviceClosed = false;
    bool eventClosed = false;

    static constexpr int64_t framesFromMs(uint32_t ms) { return int64_t(ms) * 441 / 10; }

    void* getStdOutputHandle() override { return &outputHandle_; }
    void writeFile(void* handle, const void* bytes, uint32_t count, uint32_t* written) override {
        if (handle != &outputHandle_) faults.push_back("write to an unknown handle");
        output.append(static_cast<const char*>(bytes), count);
        *written = count;
    }
    Console& console() override { return fakeConsole; }

    void* createEvent() override { return refuseEvent ? nullptr : &event_; }
    void resetEvent(void* event) override {
        checkEvent(event);
        signalled_ = false;
    }
    void waitForEvent(void* event, uint32_t milliseconds) override {
        checkEvent(event);
        ++waits;
        lastWaitStart = now;
        if (!signalled_) {
            const int64_t deadline = now + framesFromMs(milliseconds);
            const int64_t due = nextFinishTime();
            now = due <= deadline ? due : deadline;
            finishDue();
        }
        signalled_ = false;
    }
    void closeHandle(void* handle) override {
        checkEvent(handle);
        eventClosed = true;
    }

    uint32_t waveOutOpen(void** device, const WaveFormat& format, void* doneEvent) override {
        checkEvent(doneEvent);
        format_ = format;
        if (openResult != 0) return openResult;
        *device = &device_;
        deviceOpen = true;
        return 0;
    }
    uint32_t waveOutPrepareHeader(void* device, WaveHeader& header) override {
        checkDevice(device);
        if (header.dwFlags & kHeaderInQueue) faults.push_back("prepare of a queued header");
        header.dwFlags |= kHeaderPrepared;
        return 0;
    }
    uint32_t waveOutWrite(void* device, WaveHeader& header) override {
        checkDevice(device);
        if (++writes > writeLimit) throw FakeRunaway{};
        if (writes == refusedWrite) return 11;
        if (!(header.dwFlags & kHeaderPrepared)) faults.push_back("write of an unprepared header");
        if (header.dwFlags & kHeaderInQueue) faults.push_back("write of a queued header");
        header.dwFlags = (header.dwFlags & ~kHeaderDone) | kHeaderInQueue;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(header.lpData);
        queued.emplace_back(data, data + header.dwBufferLength);
        const int64_t start = playing_.empty() ? now : playing_.back().finishTime;
        const int64_t length = finish == Finish::AtOnce ? 0 : header.dwBufferLength / 4;
        playing_.push_back({&header, header.lpData, header.dwBufferLength, queued.size() - 1, start + length});
        finishDue();
        return 0;
    }
    uint32_t waveOutUnprepareHeader(void* device, WaveHeader& header) override {
        checkDevice(device, false);
        if (header.dwFlags & kHeaderInQueue) {
            faults.push_back("unprepare of a queued header");
            return 33;
        }
        header.dwFlags &= ~kHeaderPrepared;
        return 0;
    }
    uint32_t waveOutClose(void* device) override {
        checkDevice(device);
        if (!playing_.empty()) faults.push_back("close with buffers queued");
        deviceOpen = false;
        deviceClosed = true;
        return 0;
    }
    uint32_t readHeaderFlags(const WaveHeader& header) override {
        // Every look at the flag takes a little time, so a busy test of a
        // playing buffer ends.
        now += 1;
        finishDue();
        return header.dwFlags;
    }

    [[noreturn]] void exitProcess(uint32_t code) override {
        exitTime = now;
        throw FakeExit{code};
    }

    const WaveFormat& format() const { return format_; }

private:
    struct Playing {
        WaveHeader* header;
        char* data;
        uint32_t length;
        size_t index;
        int64_t finishTime;
    };

    int64_t nextFinishTime() const {
        if (playing_.empty() || finished >= stallAfter) return INT64_MAX;
        return playing_.front().finishTime;
    }

    void finishDue() {
        while (nextFinishTime() <= now) {
            const Playing p = playing_.front();
            playing_.pop_front();
            if (p.header->lpData != p.data || p.header->dwBufferLength != p.length) {
                faults.push_back("header changed while queued");
            }
            if (std::memcmp(p.data, queued[p.index].data(), p.length) != 0) {
                faults.push_back("buffer " + std::to_string(p.index) + " changed while queued");
            }
            p.header->dwFlags = (p.header->dwFlags & ~kHeaderInQueue) | kHeaderDone;
            ++finished;
            signalled_ = true;
        }
    }

    void checkEvent(void* event) {
        if (event != &event_) faults.push_back("unknown event handle");
    }
    // The header calls after the close are part of the shutdown; the real
    // device refuses them harmlessly.
    void checkDevice(void* device, bool mustBeOpen = true) {
        if (device != &device_ || (mustBeOpen && !deviceOpen)) faults.push_back("device not open");
    }

    int outputHandle_ = 0;
    int event_ = 0;
    int device_ = 0;
    bool signalled_ = false;
    WaveFormat format_{};
    std::deque<Playing> playing_;
};
