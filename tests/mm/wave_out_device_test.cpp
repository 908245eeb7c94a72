/*
 * Plays a second of pseudo-random samples through waveOut with no fake attached, then searches the
 * device's output file for them. The player copies the samples out buffer by buffer, and an event
 * set when it stops holds the test back until the file can be read.
 */
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "mm/wave_out_player.h"
#include "tests/mm/fake_wave_out.h"
#include "tests/mm/format_blocks.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
// Plays a fixed block of bytes once.
class BytesPlayer : public WaveOutPlayer {
public:
    BytesPlayer(DeviceSettings* entry, std::vector<u8> bytes)
        : WaveOutPlayer(entry, 5, 3, 20), bytes(std::move(bytes)) {
        // Manual-reset: it stays set, so a stop that comes before the wait is not missed.
        stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~BytesPlayer() override { CloseHandle(stopped); }

    std::vector<u8> bytes;
    size_t offset = 0;
    HANDLE stopped;

protected:
    void fillBuffer(WaveBuffer& b) override {
        // At 176400 bytes a second and 20 buffers a second, 20 fills take 8820 bytes each; the
        // 21st gets 0, which ends the source.
        u32 n = (u32)std::min<size_t>(bufferBytes(), bytes.size() - offset);
        memcpy(b.data, bytes.data() + offset, n);
        offset += n;
        b.header.dwBufferLength = n;
        b.position = offset;
    }
    void onStopped() override { SetEvent(stopped); }
};

std::string windowsPathOf(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

TEST(WaveOutDevice, PlayedBytesArriveAtTheDevice) {
    const char* out = getenv("RAVO_ALSA_OUT");
    ASSERT_NE(out, nullptr) << "the test set-up names the device's output file";
    ASSERT_EQ(waveOutGetNumDevs(), 1u);

    // A second of 16-bit stereo noise that no device would make up.
    std::vector<u8> signal(44100 * 4);
    u32 seed = 12345;
    for (size_t i = 0; i < signal.size(); i += 2) {
        seed = seed * 1103515245 + 12345;
        // The remainder is 0 to 60000, so samples run from -30000 to 30000 and fit 16 bits.
        i16 s = (i16)((seed >> 16) % 60001 - 30000);
        memcpy(&signal[i], &s, 2);
    }

    // What an earlier run left must not count.
    std::string outPath = windowsPathOf(out);
    DeleteFileA(outPath.c_str());

    TestEntry entry;
    RecordingHandler sink;
    BytesPlayer player(&entry, signal);
    player.errorSink = &sink;
    WAVEFORMATEX format = pcmFormat(2, 44100, 16);
    ASSERT_TRUE(player.start(&format));
    ASSERT_EQ(WaitForSingleObject(player.stopped, stuckWaitMs()), WAIT_OBJECT_0);
    // The event only shows that onStopped ran; the worker must end before the sink is read.
    player.stopAndWait(false);
    EXPECT_TRUE(sink.reports.empty()) << sink.lastText();

    std::string arrived = audible(readWholeFile(outPath));
    std::string sent(signal.begin(), signal.end());
    // A search, not a comparison: extra bytes around the signal are accepted, a gap inside it is
    // not.
    EXPECT_NE(arrived.find(audible(sent)), std::string::npos) << arrived.size() << " bytes arrived";
}
