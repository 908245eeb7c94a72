/*
 * Makes test sounds with sox, checks a cache's peak file against their samples, and holds or
 * counts the steps of the worker that calls the hook. A sound lives twice, in the store and as
 * plain bytes in memory; sample and fold read the bytes, so overwrite has to change both. The
 * gate's hook logs a step, signals the test, and then waits for a permit if the gate is closed.
 * All gates share one state and one hook pointer, so only one gate can be in use at a time.
 */
#include "tests/editor/peak_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>

#include "tests/mm/sox_tool.h"

namespace {
// The gate's state outlives every gate: a worker may still be inside the hook as a gate ends.
struct GateState {
    // Auto-reset: one successful wait consumes the signal, and several steps entered before a wait
    // count as one.
    HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE permits = CreateSemaphoreA(nullptr, 0, 1 << 20, nullptr);
    std::atomic<bool> open{true};
    std::mutex lock;
    std::condition_variable logged;
    std::vector<GateStep> log;
};
GateState& gateState() {
    static GateState* state = new GateState;
    return *state;
}

void gateHook(PeakEntry* entry, u64 from, u64 to) {
    GateState& g = gateState();
    {
        // The lock ends before the wait below, so a test can read the log while the worker is
        // held.
        std::lock_guard<std::mutex> held(g.lock);
        g.log.push_back({entry, from, to});
    }
    g.logged.notify_all();
    SetEvent(g.entered);
    if (!g.open) WaitForSingleObject(g.permits, INFINITE);
}

const char* const kGenerators[] = {"sine 300", "noise", "square 170", "sawtooth 90", "triangle 50", "sine 1234"};
}  // namespace

SoxSound::SoxSound(u32 tracks, u32 encoding, u64 frames) : tracks(tracks), encoding(encoding), frames(frames) {
    frameBytes = tracks * bytesPerSampleOf(encoding);
    path = dir.file("sound.wav");
    std::string type = encoding == 2 ? "-b 16 -e signed-integer"
                       : encoding == 3 ? "-b 32 -e signed-integer"
                       : encoding == 4 ? "-b 32 -e floating-point"
                                       : "-b 64 -e floating-point";
    std::string generators;
    for (u32 t = 0; t < tracks && t < 6; ++t) generators += std::string(" ") + kGenerators[t];
    std::string args = "-r 8000 -c " + std::to_string(tracks) + " -n " + type + " '" + unixPath(path) + "' synth " +
                       std::to_string(frames) + "s" + generators;
    EXPECT_EQ(runSox(args), 0) << args;
    file = readWholeFile(path);
    // Walks the RIFF chunks after the 12-byte header; each has a 4-byte id, a 4-byte size and a
    // payload padded to an even length. A 16-byte chunk at 12 puts the next one at 12 + 8 + 16 =
    // 36, a 17-byte one at 38.
    for (size_t at = 12; at + 8 <= file.size();) {
        u32 size;
        memcpy(&size, &file[at + 4], 4);
        if (file.compare(at, 4, "data") == 0) {
            dataOffset = at + 8;
            dataSize = size;
            break;
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(dataSize, frames * frameBytes);
    StoreSource source;
    source.dataOffset = dataOffset;
    source.size = dataSize;
    source.frameSize = frameBytes;
    // The size check comes first, so the store is not opened over a sound of the wrong length.
    ok = dataSize == frames * frameBytes && store.open(path.c_str(), source, &handler);
    EXPECT_TRUE(ok);
}

double SoxSound::sample(u64 frame, u32 track) const {
    const char* p = file.data() + dataOffset + frame * frameBytes + track * bytesPerSampleOf(encoding);
    switch (encoding) {
    case 2: { i16 v; memcpy(&v, p, 2); return v; }
    // The cast rounds to the 24 significant bits of a float: 16777217 reads as 16777216.
    case 3: { i32 v; memcpy(&v, p, 4); return (float)v; }
    case 4: { float v; memcpy(&v, p, 4); return v; }
    default: { double v; memcpy(&v, p, 8); return v; }
    }
}

std::vector<float> SoxSound::fold(u64 from, u64 to) const {
    std::vector<float> out(tracks * 2);
    for (u32 t = 0; t < tracks; ++t) {
        // Frame from is read before any bound is checked, so the range must hold at least one
        // frame. Values are compared as doubles and narrowed only when stored.
        double lo = sample(from, t), hi = lo;
        for (u64 f = from + 1; f < to; ++f) {
            double v = sample(f, t);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        out[2 * t] = (float)lo;
        out[2 * t + 1] = (float)hi;
    }
    return out;
}

void SoxSound::overwrite(u64 frame, u64 count, double value) {
    std::string bytes;
    for (u64 i = 0; i < count * tracks; ++i) {
        switch (encoding) {
        case 2: { i16 v = (i16)value; bytes.append((const char*)&v, 2); break; }
        case 3: { i32 v = (i32)value; bytes.append((const char*)&v, 4); break; }
        case 4: { float v = (float)value; bytes.append((const char*)&v, 4); break; }
        default: bytes.append((const char*)&value, 8); break;
        }
    }
    // Store positions count from the start of the file, header included: with two 16-bit tracks a
    // frame is 4 bytes, so frame 100 is at dataOffset + 400.
    u64 at = dataOffset + frame * frameBytes;
    ASSERT_TRUE(store.lock(&handler));
    SegmentCursor oldAt, newAt;
    ASSERT_TRUE(store.beginChange(&oldAt, at, bytes.size(), bytes.size(), &newAt));
    EXPECT_TRUE(store.writeRange(newAt, bytes.size(), reinterpret_cast<const u8*>(bytes.data())));
    delete store.takePendingChange();
    store.unlock();
    // Keeps the reference in step with the store, so later folds expect the new value.
    file.replace((size_t)at, bytes.size(), bytes);
}

StepGate::StepGate() {
    GateState& g = gateState();
    {
        std::lock_guard<std::mutex> held(g.lock);
        g.log.clear();
    }
    // A signal left by an earlier gate would otherwise satisfy the first waitEntered.
    ResetEvent(g.entered);
    g.open = true;
    peakStepHook = gateHook;
}

StepGate::~StepGate() {
    // The hook goes first, so that no new step enters it while the held one is let go.
    peakStepHook = nullptr;
    open();
}

void StepGate::close() {
    GateState& g = gateState();
    // Drains leftover permits: open() releases one even when no step is waiting, and it would let
    // the first step after this call slip through. A passOne() made before close() is lost for the
    // same reason.
    while (WaitForSingleObject(g.permits, 0) == WAIT_OBJECT_0) {
    }
    g.open = false;
}

void StepGate::open() {
    GateState& g = gateState();
    // The flag is set before the release, so steps that follow the freed one do not wait.
    g.open = true;
    ReleaseSemaphore(g.permits, 1, nullptr);  // the step waiting now, if any
}

void StepGate::passOne() { ReleaseSemaphore(gateState().permits, 1, nullptr); }

bool StepGate::waitEntered(u32 ms) { return WaitForSingleObject(gateState().entered, ms) == WAIT_OBJECT_0; }

bool StepGate::waitSteps(size_t count, u32 ms) {
    GateState& g = gateState();
    std::unique_lock<std::mutex> held(g.lock);
    // The count covers the whole log since the gate was made, not just steps after this call.
    return g.logged.wait_for(held, std::chrono::milliseconds(ms), [&] { return g.log.size() >= count; });
}

std::vector<GateStep> StepGate::steps() {
    std::lock_guard<std::mutex> held(gateState().lock);
    return gateState().log;
}

FrameAxisView viewOf(u64 first, f64 framesPerPixel, u32 columns) {
    FrameAxisView v;
    v.pixelsPerFrame = 1.0 / framesPerPixel;
    v.firstColumn = 10;
    // Chosen so that origin + first * pixelsPerFrame is column 10. For first 1000 at 4 frames per
    // pixel the origin is 10 - 250 = -240, and 1000 * 0.25 brings it back to 10.
    v.origin = 10.0 - (f64)first / framesPerPixel;
    v.firstFrame = (f64)first;
    v.endFrame = (f64)first + framesPerPixel * columns;
    v.columnCount = columns;
    return v;
}

void expectPeaksMatch(const PeakEntry& entry, const SoxSound& sound) {
    std::string peaks = readWholeFile(entry.cacheFile.name);
    const u64 F = (u64)entry.framesPerPeak;
    // Rounds up, as the last record may be partial: 1000 frames at 256 per peak make 4 records,
    // the last over 232 frames.
    const u64 records = (sound.frames + F - 1) / F;
    ASSERT_GE(peaks.size(), records * entry.recordBytes);
    u32 wrong = 0;
    for (u64 k = 0; k < records; ++k) {
        std::vector<float> expected = sound.fold(k * F, std::min(sound.frames, (k + 1) * F));
        // Compares bit for bit. Every mismatch is counted, but only the first three are printed,
        // with the first track's pair.
        if (memcmp(expected.data(), peaks.data() + k * entry.recordBytes, entry.recordBytes) != 0 && ++wrong < 4) {
            float got[2];
            memcpy(got, peaks.data() + k * entry.recordBytes, 8);
            ADD_FAILURE() << "record " << k << ": " << got[0] << ", " << got[1] << " for " << expected[0] << ", "
                          << expected[1];
        }
    }
    EXPECT_EQ(wrong, 0u);
}

namespace {
DWORD WINAPI runnerMain(void* self) {
    static_cast<Runner*>(self)->call();
    return 0;
}
}  // namespace

Runner::Runner(std::function<void()> body) : call(std::move(body)) {
    // The thread gets this object's address, and call is already set when it starts; the Runner
    // must stay in place while the body runs.
    thread = CreateThread(nullptr, 0, runnerMain, this, 0, nullptr);
}

Runner::~Runner() {
    // A caller still stuck after a failed expectation is left behind rather than hanging the run.
    WaitForSingleObject(thread, stuckWaitMs());
    CloseHandle(thread);
}
