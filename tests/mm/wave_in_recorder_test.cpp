/*
 * Exercises a recorder that works through its buffers on a worker thread, mostly over a fake
 * device in memory, at the end over a real input device. A test starts the recorder and hands
 * buffers back through the fake; the worker passes them to CollectingRecorder, which notes them
 * under its mutex and wakes the waiting test. Tests wait for a count or an event with a time limit
 * instead of sleeping, and stop the capture before they check its final state. The fake's log of
 * calls shows the order in which the device was shut down.
 */
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "mm/mm_error.h"
#include "mm/mm_texts.h"
#include "mm/wave_in_recorder.h"
#include "tests/mm/fake_wave_in.h"
#include "tests/mm/format_blocks.h"
#include "tests/support/device_input.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
struct RecordEntry : RecordDeviceSettings {
    explicit RecordEntry(i32 gainDb = 0) {
        device = 0;
        adjust1 = gainDb;
    }
};

// Keeps the byte count and first sample of every delivery; answers false from the delivery numbered
// refuseFrom on, or once enoughBytes have come (never when 0).
class CollectingRecorder : public WaveInRecorder {
public:
    CollectingRecorder(DeviceSettings* entry, i32 bufCount) : WaveInRecorder(entry, bufCount, 20) {
        // Manual reset: once set it stays set, so several waits succeed, and a second run needs
        // ResetEvent first.
        stoppedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    // The capture has to have ended by now, since onStopped sets this event from the worker.
    ~CollectingRecorder() override { CloseHandle(stoppedEvent); }

    struct Delivery {
        u32 bytes;
        i16 first;
        bool operator==(const Delivery& o) const { return bytes == o.bytes && first == o.first; }
    };
    // A copy, because the worker may append while the test looks at it.
    std::vector<Delivery> deliveries() {
        std::lock_guard<std::mutex> hold(mutex);
        return delivered;
    }
    // Every delivered byte, in order; cleared.
    std::string takeBytes() {
        std::lock_guard<std::mutex> hold(mutex);
        return std::exchange(bytes, std::string());
    }
    // The count is tested before sleeping and under the mutex that deliverData holds, so earlier
    // deliveries are not missed. n counts from construction, over all runs.
    bool waitDeliveries(size_t n, u32 ms = stuckWaitMs()) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return delivered.size() >= n; });
    }
    bool waitStopped(u32 ms = stuckWaitMs()) { return WaitForSingleObject(stoppedEvent, ms) == WAIT_OBJECT_0; }

    // Both limits are set while no capture runs.
    size_t refuseFrom = 0;
    u64 enoughBytes = 0;
    std::atomic<int> stopped{0};
    // Runs on over several starts; takeBytes does not clear it.
    u64 totalBytes = 0;
    HANDLE stoppedEvent;

protected:
    // Notes the delivery first and decides afterwards, so the refused one is in the list too: with
    // refuseFrom 2 the first delivery gives 1 < 2 and goes on, the second 2 < 2 and ends the
    // capture. data has to hold at least one sample.
    bool deliverData(u32 bytes, const void* data) override {
        std::lock_guard<std::mutex> hold(mutex);
        delivered.push_back({bytes, *static_cast<const i16*>(data)});
        this->bytes.append(static_cast<const char*>(data), bytes);
        totalBytes += bytes;
        changed.notify_all();
        return (!refuseFrom || delivered.size() < refuseFrom) && (!enoughBytes || totalBytes < enoughBytes);
    }
    void onStopped() override {
        // Counted before the event is set, so a woken test sees the new count.
        ++stopped;
        SetEvent(stoppedEvent);
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Delivery> delivered;
    std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const CollectingRecorder::Delivery& d) {
    return out << d.bytes << " bytes of " << d.first;
}

// 16-bit mono at 8000 Hz: 20 buffers a second of 800 bytes.
const u32 kBufferBytes = 800;
WAVEFORMATEX smallFormat() { return pcmFormat(1, 8000, 16); }

// Raises GException at every report.
class ThrowingSink : public RecordingHandler {
public:
    // The report is kept before the throw, so the tests can still count it.
    bool report(const char* text, int code) override {
        RecordingHandler::report(text, code);
        throw GException();
    }
};

// A recorder of four buffers over a device in memory.
struct Rig {
    explicit Rig(i32 gainDb = 0) : entry(gainDb), recorder(&entry, 4) {
        fake.attach(recorder);
        recorder.errorSink = &sink;
    }
    // Starts and waits until every buffer is at the device.
    bool start() {
        WAVEFORMATEX format = smallFormat();
        // True from start alone is not enough: the worker queues the buffers, and a test that
        // returned one too early might not find it at the device.
        return recorder.start(&format) && fake.waitUntil([&] { return fake.atDevice() == 4; });
    }
    // Waits until the device has been given n buffers in all.
    bool waitAdds(size_t n) {
        return fake.waitUntil([&] {
            // Counts the first four as well: 5 means that one buffer has been queued again.
            size_t adds = 0;
            for (const std::string& c : fake.calls) adds += c == "add";
            return adds >= n;
        });
    }
    std::vector<std::string> callsFrom(size_t first) {
        std::lock_guard<std::mutex> hold(fake.lock());
        return std::vector<std::string>(fake.calls.begin() + first, fake.calls.end());
    }

    // The sink, the fake and the entry are declared before the recorder and so destroyed after it,
    // as the recorder uses them.
    RecordingHandler sink;
    FakeWaveIn fake;
    RecordEntry entry;
    CollectingRecorder recorder;
};

typedef std::vector<CollectingRecorder::Delivery> Deliveries;
}  // namespace

TEST(WaveInRecorder, OutOfOrderReturnsAreDeliveredInQueueOrderThroughTheLevels) {
    Rig rig(3);  // 10^(3/10): about 1.995
    ASSERT_TRUE(rig.start());
    // Queued: buffers 0 1 2 3. The device hands back 2, then 0: only 0 may go on.
    rig.fake.returnBuffer(2, kBufferBytes, 300);
    // The first argument is a position among the buffers at the device, not a buffer's number.
    // With 2 gone, position 0 is still buffer 0; once 0 is queued again behind 1 and 3, position 0
    // is buffer 1.
    rig.fake.returnBuffer(0, kBufferBytes, 100);
    ASSERT_TRUE(rig.waitAdds(5)) << "buffer 0 is queued again";
    // Levels are cut to whole numbers: 100 * 1.9953 = 199.5 gives 199; further down 200 gives 399
    // and 300 gives 598. Buffer 2 is full but waits for 1.
    EXPECT_EQ(rig.recorder.deliveries(), (Deliveries{{kBufferBytes, 199}}));

    // Buffer 1 comes back: 1 and the waiting 2 follow, in that order.
    rig.fake.returnBuffer(0, kBufferBytes, 200);
    ASSERT_TRUE(rig.recorder.waitDeliveries(3));
    ASSERT_TRUE(rig.waitAdds(7));
    EXPECT_EQ(rig.recorder.deliveries(), (Deliveries{{kBufferBytes, 199}, {kBufferBytes, 399}, {kBufferBytes, 598}}));
    EXPECT_TRUE(rig.fake.waitUntil([&] { return rig.fake.atDevice() == 4; }));

    rig.recorder.stopAndWait();
    EXPECT_TRUE(rig.sink.reports.empty()) << rig.sink.lastText();
    EXPECT_EQ(rig.recorder.stopped, 1);
    EXPECT_EQ(rig.recorder.stateBits() & recorderRunning, 0u);
    // Reset comes first because it hands the queued buffers back; the system refuses to close a
    // device that still holds some.
    EXPECT_EQ(rig.callsFrom(rig.fake.calls.size() - 3), (std::vector<std::string>{"reset", "stop", "close"}));
}

TEST(WaveInRecorder, AnEmptyBufferIsQueuedAgainWithoutADelivery) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    rig.fake.returnBuffer(0, 0, 0);
    // Buffer 0 came back without bytes. It still uses up its turn in the order, or buffer 1 below
    // would wait for it for ever.
    ASSERT_TRUE(rig.waitAdds(5));
    rig.fake.returnBuffer(0, kBufferBytes / 2, 7);
    ASSERT_TRUE(rig.recorder.waitDeliveries(1));
    rig.recorder.stopAndWait();
    EXPECT_EQ(rig.recorder.deliveries(), (Deliveries{{kBufferBytes / 2, 7}}));
    EXPECT_TRUE(rig.sink.reports.empty()) << rig.sink.lastText();
}

TEST(WaveInRecorder, ADeliveryAnsweringFalseEndsTheCapture) {
    Rig rig;
    rig.recorder.refuseFrom = 2;
    ASSERT_TRUE(rig.start());
    rig.fake.returnBuffer(0, kBufferBytes, 1);
    rig.fake.returnBuffer(0, kBufferBytes, 2);
    ASSERT_TRUE(rig.recorder.waitStopped());
    rig.recorder.stopAndWait();  // returns at once
    EXPECT_EQ(rig.recorder.deliveries(), (Deliveries{{kBufferBytes, 1}, {kBufferBytes, 2}}));
    // onStopped ran once for the refusal and not again for stopAndWait.
    EXPECT_EQ(rig.recorder.stopped, 1);
    EXPECT_EQ(rig.recorder.stateBits() & recorderRunning, 0u);
    EXPECT_EQ(rig.fake.atDevice(), 0u);
    EXPECT_EQ(rig.callsFrom(rig.fake.calls.size() - 3), (std::vector<std::string>{"reset", "stop", "close"}));
    EXPECT_EQ(rig.recorder.handle, nullptr);
    EXPECT_TRUE(rig.sink.reports.empty()) << rig.sink.lastText();
}

TEST(WaveInRecorder, ADeviceChangeReopensAndPassesOverTheBuffersItDropped) {
    Rig rig;
    ASSERT_TRUE(rig.start());
    rig.fake.returnBuffer(1, kBufferBytes, 100);  // waits for buffer 0, which the old device keeps
    size_t before = rig.fake.calls.size();
    // The new number is written before the listeners are told, so the recorder finds it when it
    // reopens.
    rig.entry.device = 1;
    rig.entry.notifyListeners(nullptr, DeviceChange::Device);
    ASSERT_TRUE(rig.waitAdds(8));
    EXPECT_EQ(rig.callsFrom(before),
              (std::vector<std::string>{"reset", "stop", "close", "open 1", "start", "add", "add", "add", "add"}));

    // Numbers 0 to 3 are gone with the old device; the capture goes on with the new buffers.
    rig.fake.returnBuffer(0, kBufferBytes, 400);
    ASSERT_TRUE(rig.recorder.waitDeliveries(1));
    rig.recorder.stopAndWait();
    // Sample 100 of buffer 1 is missing: it was still waiting for buffer 0 and went with the old
    // device. Reopening is not an end, so onStopped runs just once, at the stop.
    EXPECT_EQ(rig.recorder.deliveries(), (Deliveries{{kBufferBytes, 400}}));
    EXPECT_EQ(rig.recorder.stopped, 1);
    EXPECT_TRUE(rig.sink.reports.empty()) << rig.sink.lastText();
}

TEST(WaveInRecorder, FailuresOfTheDevice) {
    RecordingHandler expected;
    reportMmError(&expected, MMSYSERR_ALLOCATED);

    {
        SCOPED_TRACE("open fails");
        Rig rig;
        rig.fake.openResult = MMSYSERR_ALLOCATED;
        WAVEFORMATEX format = smallFormat();
        // The open happens inside start, so its failure is start's result, and onStopped still
        // runs once.
        EXPECT_FALSE(rig.recorder.start(&format));
        EXPECT_EQ(rig.recorder.stopped, 1);
        EXPECT_EQ(rig.recorder.stateBits() & recorderRunning, 0u);
        ASSERT_EQ(rig.sink.reports.size(), 1u);
        EXPECT_EQ(rig.sink.reports[0], expected.reports[0]);
    }
    {
        SCOPED_TRACE("open fails and the sink raises");
        Rig rig;
        ThrowingSink sink;
        rig.recorder.errorSink = &sink;
        rig.fake.openResult = MMSYSERR_ALLOCATED;
        WAVEFORMATEX format = smallFormat();
        EXPECT_THROW(rig.recorder.start(&format), GException);
        EXPECT_EQ(rig.recorder.stopped, 1);
        EXPECT_EQ(sink.reports.size(), 1u) << "onStopped runs with the sink silenced";
    }
    {
        SCOPED_TRACE("the device takes no buffer");
        Rig rig;
        rig.fake.addResult = MMSYSERR_NOMEM;
        WAVEFORMATEX format = smallFormat();
        // start succeeds, as the refusal comes later on the worker, with one report for each of
        // the four buffers. Refused buffers end up unprepared, and with none at the device a
        // single close is enough.
        ASSERT_TRUE(rig.recorder.start(&format));
        ASSERT_TRUE(rig.waitAdds(4));
        rig.recorder.stopAndWait();
        EXPECT_EQ(rig.sink.reports.size(), 4u);
        EXPECT_EQ(rig.sink.lastCode(), (int)MMSYSERR_NOMEM);
        for (i32 i = 0; i < 4; ++i) EXPECT_EQ(rig.recorder.buffers()[i].header.dwFlags & waveHeaderPrepared, 0u);
        EXPECT_EQ(rig.fake.countCalls("close"), 1u);
    }
    {
        SCOPED_TRACE("the sink raises on the worker");
        Rig rig;
        ThrowingSink sink;
        rig.recorder.errorSink = &sink;
        rig.fake.startResult = MMSYSERR_NOTSUPPORTED;
        WAVEFORMATEX format = smallFormat();
        // This exception arises on the worker, where leaving the thread function would end the
        // process. The capture stops and closes the device instead.
        ASSERT_TRUE(rig.recorder.start(&format));
        ASSERT_TRUE(rig.recorder.waitStopped());
        rig.recorder.stopAndWait();
        EXPECT_EQ(sink.reports.size(), 1u);
        EXPECT_EQ(rig.fake.countCalls("close"), 1u);
        EXPECT_EQ(rig.recorder.handle, nullptr);
    }
}

TEST(WaveInRecorder, AFailedWaitEndsTheCaptureWithItsMessage) {
    Rig rig;
    rig.recorder.wakeTimeout = 50;  // a time-out stands for the failed wait
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.recorder.waitStopped());
    rig.recorder.stopAndWait();
    ASSERT_EQ(rig.sink.reports.size(), 1u);
    std::string text = mmText(MmText::RecorderWaitFailed);
    EXPECT_EQ(rig.sink.lastText(), text + ".");
    EXPECT_EQ(rig.sink.lastCode(), -1);
    EXPECT_NE(rig.recorder.stateBits() & recorderWaitFailed, 0u);
    // No reset at first; the close that the queued buffers refuse is followed by one.
    EXPECT_EQ(rig.callsFrom(rig.fake.calls.size() - 4), (std::vector<std::string>{"stop", "close", "reset", "close"}));
    EXPECT_EQ(rig.fake.atDevice(), 0u);
    EXPECT_EQ(rig.recorder.handle, nullptr);
}

TEST(WaveInRecorder, DeletingACapturingRecorderStopsIt) {
    FakeWaveIn fake;  // holds every buffer: the worker waits on
    RecordEntry entry;
    RecordingHandler sink;
    WaveInRecorder* recorder = new WaveInRecorder(&entry, 4, 20);
    fake.attach(*recorder);
    recorder->errorSink = &sink;
    WAVEFORMATEX format = smallFormat();
    ASSERT_TRUE(recorder->start(&format));
    ASSERT_TRUE(fake.waitUntil([&] { return fake.atDevice() == 4; }));

    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Deleted on another thread, so a destructor that never returns fails the test after the time
    // limit instead of hanging the run.
    std::thread deleter([&] {
        delete recorder;
        SetEvent(done);
    });
    const bool finished = WaitForSingleObject(done, stuckWaitMs()) == WAIT_OBJECT_0;
    EXPECT_TRUE(finished) << "deleting the recorder did not return";
    if (!finished) {
        // Destroying a joinable std::thread ends the process, so it is let go; done stays open
        // because the thread may still set it.
        deleter.detach();  // the process cannot end cleanly after this
        return;
    }
    deleter.join();
    CloseHandle(done);
    EXPECT_EQ(fake.countCalls("close"), 1u);
    EXPECT_EQ(fake.atDevice(), 0u);
}

// The set-up's device delivers a known tone: what the recorder hands on holds it unbroken, in both
// runs.
TEST(WaveInRecorderDevice, CapturesHalfASecondOfTheDevicesTone) {
    ASSERT_GE(waveInGetNumDevs(), 1u) << "the test set-up records a tone from its default device";
    RecordEntry entry;
    RecordingHandler sink;
    CollectingRecorder recorder(&entry, 4);
    recorder.errorSink = &sink;
    WAVEFORMATEX format = pcmFormat(2, 44100, 16);
    // 88200 bytes, or ten full buffers: 44100 frames a second over 20 buffers are 2205 frames of 4
    // bytes each.
    const u64 halfSecond = format.nAvgBytesPerSec / 2;

    // Ended by the delivery that completes half a second.
    recorder.enoughBytes = halfSecond;
    ASSERT_TRUE(recorder.start(&format));
    EXPECT_EQ(recorder.bufferBytes(), 2205u * 4);
    ASSERT_TRUE(recorder.waitStopped());
    recorder.stopAndWait();
    EXPECT_TRUE(sink.reports.empty()) << sink.lastText();
    EXPECT_GE(recorder.totalBytes, halfSecond);
    for (const CollectingRecorder::Delivery& d : recorder.deliveries()) {
        EXPECT_GT(d.bytes, 0u);
        EXPECT_EQ(d.bytes % format.nBlockAlign, 0u);
    }
    EXPECT_EQ(recorder.handle, nullptr);
    // Takes the bytes away, so the second run below is judged by itself.
    const std::string tone = recorder.takeBytes();
    EXPECT_EQ("", recordedToneFault(tone));

    // What a faulty recorder would make of it is refused.
    const size_t buffer = 2205 * 4;
    // Copies spoilt in known ways show that the check itself can fail.
    std::string swapped = tone, halved = tone, zeroed = tone;
    for (size_t i = 0; i + 4 <= tone.size(); i += 4) {
        std::swap_ranges(&swapped[i], &swapped[i + 2], &swapped[i + 2]);
        for (size_t at : {i, i + 2}) {
            i16 v;
            memcpy(&v, &tone[at], 2);
            v /= 2;
            memcpy(&halved[at], &v, 2);
        }
    }
    // Blanks the second buffer, frames 2205 to 4409, so the fault names frame 2205.
    std::fill(zeroed.begin() + buffer, zeroed.begin() + 2 * buffer, '\0');
    // The last three rows lose the second buffer, hold it twice, and drop the single frame 1000.
    const struct {
        std::string bytes;
        const char* fault;
    } faulty[] = {
        {swapped, "the channels are swapped"},
        {halved, "the left tone at level 819"},
        {zeroed, "no tone on the left from frame 2205"},
        {tone.substr(0, buffer) + tone.substr(2 * buffer), "a break in the left tone"},
        {tone.substr(0, 2 * buffer) + tone.substr(buffer), "a break in the left tone"},
        {tone.substr(0, 1000 * 4) + tone.substr(1001 * 4), "a break in the left tone"},
    };
    for (const auto& f : faulty)
        EXPECT_EQ(0u, recordedToneFault(f.bytes).find(f.fault)) << recordedToneFault(f.bytes);

    // Started again and stopped from outside while it records.
    ResetEvent(recorder.stoppedEvent);
    recorder.enoughBytes = 0;
    ASSERT_TRUE(recorder.start(&format));
    // takeBytes leaves the list of deliveries alone, so the two awaited come on top of the first
    // run's.
    ASSERT_TRUE(recorder.waitDeliveries(recorder.deliveries().size() + 2));
    recorder.stopAndWait();
    // No waiting time: onStopped has run by the time stopAndWait returns.
    EXPECT_TRUE(recorder.waitStopped(0));
    EXPECT_EQ(recorder.stateBits() & recorderRunning, 0u);
    EXPECT_TRUE(sink.reports.empty()) << sink.lastText();
    EXPECT_EQ("", recordedToneFault(recorder.takeBytes()));
}
