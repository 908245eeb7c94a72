/*
 * Plays sound by keeping about bufPresend filled buffers queued at a wave-out device from a worker
 * thread. start opens the device, sizes the buffers and launches the worker; workerLoop then
 * alternates between refill, which gets sound from fillBuffer, and queueFilled, which writes the
 * buffers in sequence order. In normal play a buffer goes from free to filled, handing, at the
 * device and back to free. Callers and the device callback steer the worker by posting request
 * bits under the request lock. The worker closes the device itself before it clears the running
 * bit.
 */
#include "mm/wave_out_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "core/exceptions.h"
#include "mm/mm_texts.h"

namespace {
typedef DeviceWorker::Hold Hold;

void clearHeader(WaveBuffer& b) { memset(&b.header, 0, sizeof b.header); }
}  // namespace

unsigned long __stdcall waveOutWorkerEntry(void* p) {
    WaveOutPlayer* player = static_cast<WaveOutPlayer*>(p);
    // An exception must not leave a thread entry, so whatever escapes runWorker is kept in
    // failures for the owner.
    callGuarded(&player->failures, [&] { player->runWorker(); });
    return 0;
}

// A negative buffer count becomes 0 and a rate below 1 becomes 1, because start and runWorker
// divide by the rate. The body needs this->bufCount, since the plain name is the unclamped
// parameter.
WaveOutPlayer::WaveOutPlayer(DeviceSettings* entry, i32 bufCount, i32 bufPresend, i32 bufPerSecond)
    : WaveDevice(false),
      entry(entry),
      bufCount(bufCount < 0 ? 0 : bufCount),
      bufPresend(bufPresend),
      bufPerSecond(bufPerSecond < 1 ? 1 : bufPerSecond) {
    deviceId = entry->device;
    bufferArray = new WaveBuffer[this->bufCount];
    for (i32 i = 0; i < this->bufCount; ++i) clearHeader(bufferArray[i]);
    level.attach(entry);
    deviceListLink(node, entry, this);
}

WaveOutPlayer::~WaveOutPlayer() {
    // A worker still playing is asked to stop, or the join would wait for the end of the sound.
    stopAndWait(false);
    // The join must come before the buffers are freed, as the worker fills them and hands them to
    // the device.
    worker.join();
    deviceListLink(node, nullptr, nullptr);
    level.attach(nullptr);
    for (i32 i = 0; i < bufCount; ++i) delete[] bufferArray[i].data;
    delete[] bufferArray;
}

bool WaveOutPlayer::switchOn(u32 bit) const { return (entry->switches() & bit) != 0; }

// Returns false with onStopped already run when either the device or the worker cannot be started.
// The sound under way is ended gently, so it may fade out first.
bool WaveOutPlayer::start(const WAVEFORMATEX* wf) {
    stopAndWait(true);
    // A previous worker must have left, so that nothing of it touches the player after.
    worker.join();

    memcpy(&format, wf, sizeof format);
    if (!openForStart(*this, wf, [this] { onStopped(); })) return false;

    u32 align = format.nBlockAlign ? format.nBlockAlign : 1;
    // Dividing by align and multiplying again rounds down to whole sample frames. With 176400
    // bytes per second, 8 buffers per second and 4-byte frames: 176400 / 8 = 22050, / 4 = 5512, *
    // 4 = 22048 bytes.
    bufferSize = format.nAvgBytesPerSec / (u32)bufPerSecond / align * align;
    nextSequence = 0;
    level.flags = (format.wBitsPerSample == 8 ? (u32)levelUnsigned8 : 0u) | levelDeviceOpen;
    level.reset(entry);
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        delete[] b.data;
        b.data = bufferSize ? new u8[bufferSize] : nullptr;
        clearHeader(b);
        b.position = 0;
        b.state = bufferFree;
        b.sequence = -1;
    }
    {
        // The device callback changes both values under this lock. They start from zero so that
        // nothing left from the previous run counts against the new one.
        Hold request(worker.requestLock);
        inFlight = 0;
        worker.requests = 0;
    }
    {
        Hold control(worker.controlLock);
        state |= playerRunning;
        if (switchOn(DeviceSwitch::Fade)) state |= playerFadeIn;
        state &= ~(playerPaused | playerDraining | playerTimedOut);
        finishing = false;
    }
    if (!worker.start(waveOutWorkerEntry, this, "the wave-out worker")) {
        Hold control(worker.controlLock);
        // The device is already open here, so it has to be closed again; with the sink silenced a
        // failing close is not reported.
        SilencedSink quiet(*this);
        state &= ~playerRunning;
        waveOutCloseChecked(*this);
        onStopped();
        return false;
    }
    return true;
}

void WaveOutPlayer::stopAndWait(bool gently) {
    {
        Hold control(worker.controlLock);
        // The worker cannot wait for itself (a subclass's notification calling in).
        if (!(state & playerRunning) || worker.onWorkerThread()) return;
        // Finishing lets the next filled buffer fade out and play to its end. A paused device
        // would never play it, so a paused player gets the hard stop, as does one without the fade
        // switch.
        worker.requestEnd(gently && switchOn(DeviceSwitch::Fade) && !(state & playerPaused) ? requestFinish
                                                                                            : requestStop);
    }
    // The wait stands outside the control lock's scope, since the worker needs that lock to
    // finish.
    worker.waitDone();
}

void WaveOutPlayer::reposition(const PlayRange& range) {
    Hold control(worker.controlLock);
    // The comparison holds only with the running bit set and the paused bit clear, so a paused or
    // stopped player ignores the new range.
    if ((state & (playerRunning | playerPaused)) != playerRunning) return;
    setPlayRange(range);
    Hold request(worker.requestLock);
    worker.post(requestReposition);
}

void WaveOutPlayer::pause() {
    if (!(state & playerRunning)) return;
    try {
        // If the sink raises here, the player stays unpaused and onPaused is not called.
        waveOutPauseChecked(*this);
    } catch (const GException&) {
        return;
    }
    Hold control(worker.controlLock);
    onPaused();
    state |= playerPaused;
}

void WaveOutPlayer::resume() {
    // A stopped player has no device to restart.
    if (!(state & playerRunning)) return;
    try {
        waveOutRestartChecked(*this);
    } catch (const GException&) {
        return;
    }
    Hold control(worker.controlLock);
    state &= ~playerPaused;
    onResumed();
}

void WaveOutPlayer::onSettingsChanged(DeviceSettings* changed, u32 mask) {
    if (!(mask & (DeviceChange::Device | DeviceChange::Line)) || changed->device == deviceId) return;
    Hold request(worker.requestLock);
    // The new number is stored before the request is posted, because reopenDevice opens whatever
    // deviceId names when the worker gets to it.
    deviceId = changed->device;
    worker.post(requestDeviceChanged);
}

void WaveOutPlayer::onWaveMessage(u32 message, uintptr_t, uintptr_t) {
    if (message != waveOutDoneMessage) return;
    Hold request(worker.requestLock);
    // Only the count is kept here; the buffer itself is freed later by the worker, which
    // recognises it by the done flag in its header.
    --inFlight;
    worker.post(requestBufferDone);
}

// ---- worker ----

void WaveOutPlayer::runWorker() {
    worker.enterWorker();
    u32 sleepTime = 0;
    try {
        workerLoop();
    } catch (const GException&) {
        // The sink, a fill or the time-out broke off: end as after a stop.
    } catch (...) {
        failures.store(std::current_exception());
    }
    // After a gentle finish the worker waits one buffer's duration before closeDevice resets the
    // device, for example 1000 / 8 = 125 ms at 8 buffers per second. In the other cases the sleep
    // is 0.
    if (finishing) sleepTime = 1000 / (u32)bufPerSecond;
    Sleep(sleepTime);
    {
        SilencedSink quiet(*this);
        callGuarded(&failures, [&] { closeDevice(); });
    }
    // Running ends only now, so that stopAndWait cannot return while the worker still works.
    state &= ~(playerRunning | playerPaused);
    worker.leaveWorker();
}

// True when draining has nothing left: no buffer at the device and none filled.
bool WaveOutPlayer::drained(i32 inFlightNow) const {
    return (state & playerDraining) && inFlightNow <= 0 && !filledWithLowestSequence();
}

// Requests are taken as a set of bits and cleared under the request lock, then handled with that
// lock released. Returning ends the playback, and runWorker closes the device.
void WaveOutPlayer::workerLoop() {
    refill();
    i32 queued = queueFilled(bufPresend);
    for (;;) {
        worker.requestLock.lock();
        // Buffers are counted one pass after they were written, so a quick done message can take
        // inFlight below zero for a moment: with 3 written and 1 already back, -1 + 3 gives 2.
        inFlight += queued;
        queued = 0;
        i32 flying = inFlight;
        u32 taken = worker.requests;
        worker.requests = 0;
        if (!taken) {
            // The source ended with nothing at the device: no buffer will come back to wake the worker.
            if (drained(flying)) {
                worker.requestLock.unlock();
                return;
            }
            const bool pausedBefore = (state & playerPaused) != 0;
            // The wait is entered with the request lock still held, so no request can slip in
            // between the check above and this call. A signal leads back to the top, where the
            // requests are read afresh.
            u32 waited = worker.waitWake(wakeTimeout);
            if (waited == WAIT_OBJECT_0) continue;
            // A paused device gives nothing back: only a failed wait counts then, also for a wait that
            // a resume cut short.
            if (waited == WAIT_TIMEOUT && (pausedBefore || (state & playerPaused))) continue;
            // This bit makes closeDevice try to close without a reset first.
            state |= playerTimedOut;
            reportMessage(errorSink, mmText(MmText::DeviceTimeout), -1);
            throw GException();
        }
        worker.requestLock.unlock();

        if (drained(flying)) return;
        if (taken & requestStop) return;
        // Finishing is entered once. Draining keeps refill from adding sound, so the loop ends
        // when the faded buffer has come back, and repositions are ignored from here on.
        if ((taken & requestFinish) && !finishing) {
            finishing = true;
            fadeOutNext();
            state |= playerDraining;
        }
        if ((taken & requestReposition) && !finishing && !applyReposition()) return;
        if (taken & requestDeviceChanged) reopenDevice();
        // Buffers already filled go out before time is spent in fillBuffer. With bufPresend 3 and
        // 1 in flight, 2 are wanted; if 1 was ready, the second call queues the other after the
        // refill. A reset in this pass leaves flying outdated, and the done messages it causes
        // bring the next pass.
        i32 wanted = bufPresend - flying;
        i32 q = queueFilled(wanted);
        refill();
        q += queueFilled(wanted - q);
        queued = q;
    }
}

// waveOutReset with the control lock left.
void WaveOutPlayer::resetUnlocked() {
    worker.unlocked([this] { waveOutResetChecked(*this); });
}

// Array order is not playing order, since buffers are reused as they come back; the sequence
// number decides. Null when nothing is filled.
WaveBuffer* WaveOutPlayer::filledWithLowestSequence() const {
    WaveBuffer* best = nullptr;
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        if (b.state == bufferFilled && (!best || b.sequence < best->sequence)) best = &b;
    }
    return best;
}

WaveBuffer* WaveOutPlayer::filledWithHighestSequence() const {
    WaveBuffer* best = nullptr;
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        if (b.state == bufferFilled && (!best || b.sequence > best->sequence)) best = &b;
    }
    return best;
}

void WaveOutPlayer::fadeOutBuffer(WaveBuffer& b) {
    // start sets this flag for 8-bit formats; any other sample size is treated as 16-bit.
    if (level.flags & levelUnsigned8)
        fadeOut8(b.data, b.header.dwBufferLength);
    else
        fadeOut16(b.data, b.header.dwBufferLength);
}

void WaveOutPlayer::fadeInBuffer(WaveBuffer& b) {
    if (level.flags & levelUnsigned8)
        fadeIn8(b.data, b.header.dwBufferLength);
    else
        fadeIn16(b.data, b.header.dwBufferLength);
}

void WaveOutPlayer::freeReturnedBuffers() {
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        if (b.state != bufferAtDevice || !(b.header.dwFlags & waveHeaderDone)) continue;
        waveOutUnprepareChecked(*this, &b.header);
        b.state = bufferFree;
    }
}

// Fills every free buffer until the source ends, which fillBuffer shows by leaving a length of 0.
// Once draining is set nothing more is filled until applyReposition or start clears it.
void WaveOutPlayer::refill() {
    if (state & playerDraining) return;
    freeReturnedBuffers();
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        if (b.state != bufferFree) continue;
        clearHeader(b);
        b.header.lpData = reinterpret_cast<char*>(b.data);
        b.header.dwBufferLength = bufferSize;
        fillBuffer(b);
        if (b.header.dwBufferLength == 0 && (state & playerRepeat) && switchOn(DeviceSwitch::Loop)) {
            // The last sound before the loop point can be faded only while it is still filled;
            // what is already at the device is out of reach.
            if (switchOn(DeviceSwitch::Fade))
                if (WaveBuffer* last = filledWithHighestSequence()) fadeOutBuffer(*last);
            rewind();
            // The failed fill left the length at 0, so it is set again. If the rewound source
            // gives nothing either, the next check starts draining instead of looping forever.
            b.header.dwBufferLength = bufferSize;
            fillBuffer(b);
            state |= playerFadeIn;
        }
        if (b.header.dwBufferLength == 0) {
            if (switchOn(DeviceSwitch::Fade))
                if (WaveBuffer* last = filledWithHighestSequence()) fadeOutBuffer(*last);
            state |= playerDraining;
            return;
        }
        if (state & playerFadeIn) {
            // The bit is cleared at once, so the fade covers a single buffer.
            state &= ~playerFadeIn;
            fadeInBuffer(b);
        }
        level.limitBuffer(b.data, b.header.dwBufferLength);
        b.sequence = nextSequence++;
        b.state = bufferFilled;
    }
}

// A count of zero or less queues nothing. The caller must add the result to inFlight under the
// request lock.
i32 WaveOutPlayer::queueFilled(i32 n) {
    i32 queued = 0;
    while (queued < n) {
        WaveBuffer* b = filledWithLowestSequence();
        if (!b) break;
        b->header.dwFlags = 0;
        waveOutPrepareChecked(*this, &b->header);
        // Handing marks a header that is prepared but not yet written. If the sink raises during
        // the write, the buffer stays in this state and the cleanup still unprepares it.
        b->state = bufferHanding;
        waveOutWriteChecked(*this, &b->header);
        b->state = bufferAtDevice;
        ++queued;
        positionReport(b->position);
    }
    return queued;
}

void WaveOutPlayer::fadeOutNext() {
    WaveBuffer* next = filledWithLowestSequence();
    if (!next) return;
    // Later buffers are dropped so that the faded one is the last to play: with 5, 6 and 7 filled,
    // 5 is faded while 6 and 7 become free.
    for (i32 i = 0; i < bufCount; ++i)
        if (&bufferArray[i] != next && bufferArray[i].state == bufferFilled) bufferArray[i].state = bufferFree;
    fadeOutBuffer(*next);
}

// After a reset: unprepares what the device held or was being given, and frees every buffer.
static void releaseAfterReset(WaveOutPlayer& p, WaveBuffer* buffers, i32 count) {
    for (i32 i = 0; i < count; ++i) {
        WaveBuffer& b = buffers[i];
        if (b.state == bufferHanding || (b.state == bufferAtDevice && (b.header.dwFlags & waveHeaderDone)))
            waveOutUnprepareChecked(p, &b.header);
        b.state = bufferFree;
    }
}

// With fading, the device plays on through what it holds and the faded buffer, and the new range
// fades in. Without it, the reset cuts the sound at once. A false answer ends the worker loop.
bool WaveOutPlayer::applyReposition() {
    if (switchOn(DeviceSwitch::Fade)) {
        fadeOutNext();
        state |= playerFadeIn;
    } else {
        resetUnlocked();
        releaseAfterReset(*this, bufferArray, bufCount);
    }
    // A source that had ended plays again from the new range.
    state &= ~playerDraining;
    return restartAtRange();
}

void WaveOutPlayer::reopenDevice() {
    resetUnlocked();
    releaseAfterReset(*this, bufferArray, bufCount);
    waveOutCloseChecked(*this);
    openWaveOut(*this, format.format());
}

// Also runs when the worker ended through an exception, so it copes with buffers in any state.
// onStopped is called whether or not the close succeeded.
void WaveOutPlayer::closeDevice() {
    const bool timedOut = (state & playerTimedOut) != 0;
    if (!timedOut) resetUnlocked();
    for (i32 i = 0; i < bufCount; ++i) {
        WaveBuffer& b = bufferArray[i];
        if (b.state == bufferHanding || b.state == bufferAtDevice) waveOutUnprepareChecked(*this, &b.header);
        b.state = bufferFree;
    }
    void* h = handle;
    handle = nullptr;
    u32 result = api->outClose(h);
    if (h && result != MMSYSERR_NOERROR && timedOut) {
        // The silent device still holds buffers: take them back after all, then close again.
        handle = h;
        resetUnlocked();
        for (i32 i = 0; i < bufCount; ++i) {
            WaveHeader& header = bufferArray[i].header;
            // The loop above has already set the states to free, so the prepared flag in the
            // header is what still tells which buffers need unpreparing.
            if (header.dwFlags & waveHeaderPrepared) waveOutUnprepareChecked(*this, &header);
        }
        handle = nullptr;
        result = api->outClose(h);
    }
    if (h && result != MMSYSERR_NOERROR) abandonBuffers();
    checkWaveResult(*this, result);
    onStopped();
}

// The device would not be closed, so it may still write into its buffers: they are left to it for
// good (never freed nor used again) and the player goes on with fresh ones.
void WaveOutPlayer::abandonBuffers() {
    // The old array is deliberately not deleted; start allocates data blocks for the new entries
    // on the next run.
    bufferArray = new WaveBuffer[bufCount];
    for (i32 i = 0; i < bufCount; ++i) clearHeader(bufferArray[i]);
}
