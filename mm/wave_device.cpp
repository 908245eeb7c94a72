/*
 * Puts the Windows waveOut and waveIn calls behind a table of functions and turns their result
 * codes into a bool by way of the device's error sink. Opening registers the device's address with
 * the system, so messages find their way through the thunk to onWaveMessage. The checked wrappers
 * work on the device's handle, where null means not open: open first, prepare a header before
 * queueing it, unprepare it once the system has returned it, and close last. The table's functions
 * know nothing of sinks; only the wrappers report.
 */
#include "mm/wave_device.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstring>

#include "core/exceptions.h"
#include "core/processor_fault.h"
#include "mm/mm_error.h"
#include "mm/mm_texts.h"

// hdr() casts a WaveHeader to the system's WAVEHDR and the wrappers pass sizeof(WaveHeader) along,
// so size and fields must agree. Otherwise the driver would read lengths and write flags in the
// wrong place.
static_assert(sizeof(WAVEHDR) == sizeof(WaveHeader), "wave header layout");
static_assert(offsetof(WAVEHDR, dwBufferLength) == offsetof(WaveHeader, dwBufferLength), "wave header layout");
static_assert(offsetof(WAVEHDR, dwFlags) == offsetof(WaveHeader, dwFlags), "wave header layout");
static_assert(offsetof(WAVEHDR, lpNext) == offsetof(WaveHeader, lpNext), "wave header layout");
static_assert(sizeof(WAVEOUTCAPSA) == 52 && sizeof(WAVEINCAPSA) == 48, "device capability records");
// Flags and messages pass between the system and the program's own constants untranslated, so the
// values have to be equal.
static_assert(WHDR_DONE == waveHeaderDone && WHDR_PREPARED == waveHeaderPrepared, "header flags");
static_assert(MM_WOM_DONE == waveOutDoneMessage && MM_WIM_DATA == waveInDataMessage, "device messages");
static_assert(CALLBACK_FUNCTION == waveCallbackFunction, "callback kind");

namespace {
const u32 mapperPreferredSet = 0x2016;

HWAVEOUT outHandle(void* h) { return static_cast<HWAVEOUT>(h); }
HWAVEIN inHandle(void* h) { return static_cast<HWAVEIN>(h); }
WAVEHDR* hdr(WaveHeader* h) { return reinterpret_cast<WAVEHDR*>(h); }

}  // namespace

// The entries are matched to WaveApi's members by position. Many share a signature, so two swapped
// ones would still compile. The lambdas also bridge the calling convention, as the system
// functions are __stdcall.
const WaveApi systemWaveApi = {
    []() -> u32 { return waveOutGetNumDevs(); },
    [](void** h, u32 id, const WAVEFORMATEX* f, uintptr_t cb, uintptr_t inst, u32 flags) -> u32 {
        return waveOutOpen(reinterpret_cast<HWAVEOUT*>(h), id, f, cb, inst, flags);
    },
    [](void* h) -> u32 { return waveOutClose(outHandle(h)); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveOutPrepareHeader(outHandle(h), hdr(w), n); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveOutUnprepareHeader(outHandle(h), hdr(w), n); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveOutWrite(outHandle(h), hdr(w), n); },
    [](void* h) -> u32 { return waveOutReset(outHandle(h)); },
    [](void* h) -> u32 { return waveOutPause(outHandle(h)); },
    [](void* h) -> u32 { return waveOutRestart(outHandle(h)); },
    [](void* h, u32 m, uintptr_t p1, uintptr_t p2) -> u32 { return waveOutMessage(outHandle(h), m, p1, p2); },
    [](uintptr_t id, tagWAVEOUTCAPSA* caps, u32 n) -> u32 { return waveOutGetDevCapsA(id, caps, n); },
    []() -> u32 { return waveInGetNumDevs(); },
    [](void** h, u32 id, const WAVEFORMATEX* f, uintptr_t cb, uintptr_t inst, u32 flags) -> u32 {
        return waveInOpen(reinterpret_cast<HWAVEIN*>(h), id, f, cb, inst, flags);
    },
    [](void* h) -> u32 { return waveInClose(inHandle(h)); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveInPrepareHeader(inHandle(h), hdr(w), n); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveInUnprepareHeader(inHandle(h), hdr(w), n); },
    [](void* h, WaveHeader* w, u32 n) -> u32 { return waveInAddBuffer(inHandle(h), hdr(w), n); },
    [](void* h) -> u32 { return waveInReset(inHandle(h)); },
    [](void* h) -> u32 { return waveInStart(inHandle(h)); },
    [](void* h) -> u32 { return waveInStop(inHandle(h)); },
    [](void* h, u32 m, uintptr_t p1, uintptr_t p2) -> u32 { return waveInMessage(inHandle(h), m, p1, p2); },
    [](uintptr_t id, tagWAVEINCAPSA* caps, u32 n) -> u32 { return waveInGetDevCapsA(id, caps, n); },
};

// The pointer itself can be changed to another table. The functions below call through the
// device's own api member, not through this.
const WaveApi* machineWaveApi = &systemWaveApi;

WaveDevice::WaveDevice(bool capture) : capture(capture) {}

// Closes without a reset and without reporting. waveOutClose refuses while buffers are queued, so
// playback or recording has to be stopped before. By now the derived part is gone, and a message
// arriving during the close reaches only the empty onWaveMessage below.
WaveDevice::~WaveDevice() {
    if (!handle) return;
    void* h = handle;
    handle = nullptr;
    if (capture)
        api->inClose(h);
    else
        api->outClose(h);
}

// The default ignores every message; derived devices override it.
void WaveDevice::onWaveMessage(u32, uintptr_t, uintptr_t) {}

// instance is the address given when the device was opened, so a device must not move or go away
// while it is open.
void __stdcall waveCallbackThunk(void*, u32 message, uintptr_t instance, uintptr_t param1, uintptr_t param2) {
    WaveDevice* device = reinterpret_cast<WaveDevice*>(instance);
    if (!device) return;
    callGuarded(&device->failures, [&] { device->onWaveMessage(message, param1, param2); });
}

// True means go on, not that the call worked: a sink may answer true to an error. On success the
// sink is not asked.
bool checkWaveResult(WaveDevice& device, u32 result) {
    return result == MMSYSERR_NOERROR || reportMmError(device.errorSink, result);
}

// The typed pointer makes the compiler check signature and calling convention before the cast to
// an integer hides them.
static uintptr_t thunkAddress() {
    void(__stdcall * thunk)(void*, u32, uintptr_t, uintptr_t, uintptr_t) = guardedCallback<waveCallbackThunk>;
    return reinterpret_cast<uintptr_t>(thunk);
}

// A failed open leaves no handle behind; on a machine without a device of its kind it says so
// before the code's own words.
static bool openChecked(WaveDevice& d, u32 result) {
    if (result == MMSYSERR_NOERROR) return true;
    d.handle = nullptr;
    // The devices are counted only after a failure, to choose the message. The answer is still the
    // sink's, so true can come back with a null handle.
    if ((d.capture ? d.api->inGetNumDevs() : d.api->outGetNumDevs()) != 0) return checkWaveResult(d, result);
    return reportMmError(d.errorSink, result, mmText(d.capture ? MmText::NoRecordingDevice : MmText::NoPlaybackDevice));
}

// The system writes the handle straight into d, and d's address becomes the instance value that
// waveCallbackThunk gets back.
bool openWaveOut(WaveDevice& d, const WAVEFORMATEX* format) {
    return openChecked(d, d.api->outOpen(&d.handle, d.deviceId, format, thunkAddress(),
                                         reinterpret_cast<uintptr_t>(&d), waveCallbackFunction));
}

bool openWaveIn(WaveDevice& d, const WAVEFORMATEX* format) {
    return openChecked(d, d.api->inOpen(&d.handle, d.deviceId, format, thunkAddress(),
                                        reinterpret_cast<uintptr_t>(&d), waveCallbackFunction));
}

// Opens the device for a start, and on failure calls stopped once so that the caller can undo its
// preparations. After success stopped is not called.
bool openForStart(WaveDevice& d, const WAVEFORMATEX* format, const std::function<void()>& stopped) {
    bool opened;
    try {
        opened = d.capture ? openWaveIn(d, format) : openWaveOut(d, format);
    } catch (const GException&) {
        {
            // The sink is silenced for the cleanup only: the failure itself is already on its way
            // as the exception, which is then passed on unchanged.
            SilencedSink quiet(d);
            stopped();
        }
        throw;
    }
    // A sink that answers true lets a failed open go on, but there is no device to use.
    if (opened && d.handle) return true;
    // Reached when the sink answered false, and also when it answered true but left no handle.
    SilencedSink quiet(d);
    stopped();
    return false;
}

bool getWaveOutDeviceCaps(WaveDevice& d, tagWAVEOUTCAPSA* caps) {
    // Cleared first, so that after a failed query the caller does not read leftovers.
    memset(caps, 0, sizeof(WAVEOUTCAPSA));
    return checkWaveResult(d, d.api->outGetDevCaps(d.deviceId, caps, sizeof(WAVEOUTCAPSA)));
}

bool getWaveInDeviceCaps(WaveDevice& d, tagWAVEINCAPSA* caps) {
    memset(caps, 0, sizeof(WAVEINCAPSA));
    return checkWaveResult(d, d.api->inGetDevCaps(d.deviceId, caps, sizeof(WAVEINCAPSA)));
}

// Makes the device the system's preferred one by a message to the wave mapper. Nothing is sent
// when there is only one device or the device is number 0 already.
static bool setPreferred(WaveDevice& d, u32 (*numDevs)(), u32 (*message)(void*, u32, uintptr_t, uintptr_t)) {
    if (numDevs() == 1 || d.deviceId == 0) return true;
    // The mapper's id stands where an open handle would, so the device need not be open.
    void* mapper = reinterpret_cast<void*>((uintptr_t)WAVE_MAPPER);
    bool ok = checkWaveResult(d, message(mapper, mapperPreferredSet, d.deviceId, 0));
    // The preferred device is then listed first: with device 2 of 3 chosen, the message carries 2
    // and the id becomes 0 afterwards.
    if (ok) d.deviceId = 0;
    return ok;
}

// Playback and recording differ only in the two functions handed over.
bool setPreferredWaveOut(WaveDevice& d) { return setPreferred(d, d.api->outGetNumDevs, d.api->outMessage); }
bool setPreferredWaveIn(WaveDevice& d) { return setPreferred(d, d.api->inGetNumDevs, d.api->inMessage); }

// Header and data must stay in place from here until waveOutUnprepareChecked, as the system keeps
// using their addresses.
bool waveOutPrepareChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->outPrepareHeader(d.handle, h, sizeof(WaveHeader)));
}
// Fails while the header is still queued; it must be done playing or returned by a reset first.
bool waveOutUnprepareChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->outUnprepareHeader(d.handle, h, sizeof(WaveHeader)));
}
// Only queues the buffer and returns; the system marks the header done when it has been played.
bool waveOutWriteChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->outWrite(d.handle, h, sizeof(WaveHeader)));
}
// Stops playback and returns all queued buffers as done, which clears the way for unpreparing and
// closing.
bool waveOutResetChecked(WaveDevice& d) { return checkWaveResult(d, d.api->outReset(d.handle)); }
bool waveOutPauseChecked(WaveDevice& d) { return checkWaveResult(d, d.api->outPause(d.handle)); }
bool waveOutRestartChecked(WaveDevice& d) { return checkWaveResult(d, d.api->outRestart(d.handle)); }
// The handle is cleared before the call and stays cleared if closing fails, so the destructor does
// not close it a second time.
bool waveOutCloseChecked(WaveDevice& d) {
    void* h = d.handle;
    d.handle = nullptr;
    return checkWaveResult(d, d.api->outClose(h));
}

bool waveInPrepareChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->inPrepareHeader(d.handle, h, sizeof(WaveHeader)));
}
bool waveInUnprepareChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->inUnprepareHeader(d.handle, h, sizeof(WaveHeader)));
}
// Hands over an empty buffer to be filled; it needs waveInPrepareChecked first.
bool waveInAddBufferChecked(WaveDevice& d, WaveHeader* h) {
    return checkWaveResult(d, d.api->inAddBuffer(d.handle, h, sizeof(WaveHeader)));
}
// Returns all pending buffers, whereas waveInStopChecked gives back only the one being filled and
// leaves the others queued.
bool waveInResetChecked(WaveDevice& d) { return checkWaveResult(d, d.api->inReset(d.handle)); }
bool waveInStartChecked(WaveDevice& d) { return checkWaveResult(d, d.api->inStart(d.handle)); }
bool waveInStopChecked(WaveDevice& d) { return checkWaveResult(d, d.api->inStop(d.handle)); }
// As with waveOutCloseChecked, the device counts as closed whatever the result.
bool waveInCloseChecked(WaveDevice& d) {
    void* h = d.handle;
    d.handle = nullptr;
    return checkWaveResult(d, d.api->inClose(h));
}
