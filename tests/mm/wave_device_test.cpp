/*
 * Checks the text and result that an error code leads to, the checked wave-out calls, and the
 * multi-line description of a sound. The helpers turn the module's GString results into
 * std::string for comparing. Most wave-out tests attach a fake whose result fields decide which
 * call fails, and a recording sink whose answer decides what the failing call returns; one asks
 * the system's own device. The description tests feed byte and frame counts at the edges of
 * rounding and of 64 bits.
 */
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mm/mm_error.h"
#include "mm/mm_texts.h"
#include "mm/sound_description.h"
#include "mm/stream_duration.h"
#include "mm/wave_device.h"
#include "tests/mm/fake_wave_out.h"
#include "tests/mm/format_blocks.h"
#include "tests/support/test_support.h"

namespace {
std::string errorText(u32 code) {
    GString s;
    mmErrorText(s, code);
    return s.c_str();
}

// Puts a text into a slot of the module for the test's duration.
class SlotText {
public:
    // Stores the pointer, not a copy, so the text has to outlive this object. The destructor puts
    // the old pointer back even when an assertion leaves the block early.
    SlotText(MmText id, const char* text) : slot(kxmmTexts[(u32)id]), saved(slot) { slot = text; }
    ~SlotText() { slot = saved; }

private:
    // A reference to the table entry itself, declared before saved because members are initialised
    // in this order and saved is read through it.
    const char*& slot;
    const char* saved;
};

// A null format leaves only the name and size lines; a null duration leaves the length to the
// format's byte rate.
std::string described(const char* name, u64 bytes, const WAVEFORMATEX* format,
                      const StreamDuration* duration = nullptr) {
    GString s;
    describeSound(s, name, bytes, format, duration);
    return s.c_str();
}
}  // namespace

// Expected texts are built through mmText, so a changed wording does not break them. 0, 21 and 516
// have no text of their own, so the number is shown.
TEST(MmErrorText, KnownCodesEndAsSentencesAndUnknownOnesShowTheNumber) {
    struct Case {
        u32 code;
        std::string text;
    } cases[] = {
        {MMSYSERR_BADDEVICEID, std::string(mmText(MmText::MmErrBadDeviceId)) + "."},
        {MMSYSERR_NODRIVERCB, std::string(mmText(MmText::MmErrNoDriverCallback)) + "."},
        {ACMERR_NOTPOSSIBLE, std::string(mmText(MmText::AcmErrNotPossible)) + "."},
        {WAVERR_SYNC, std::string(mmText(MmText::WaveErrSync)) + "."},
        {WAVERR_UNPREPARED, std::string(mmText(MmText::WaveErrUnprepared)) + "."},
        {MIXERR_INVALVALUE, std::string(mmText(MmText::MixErrInvalidValue)) + "."},
        {mmErrorCodecFailed, std::string(mmText(MmText::MmErrCodecFailed)) + "."},
        {mmErrorInternal, std::string(mmText(MmText::MmErrInternal)) + "."},
        {0, "Unknown error of the sound system: 0"},
        {21, "Unknown error of the sound system: 21"},
        {516, "Unknown error of the sound system: 516"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText(c.code), c.text) << c.code;

    // The full stop follows only a letter, a digit or a byte of 128 and above.
    {
        SlotText t(MmText::WaveErrBadFormat, "Format refused!");
        EXPECT_EQ(errorText(WAVERR_BADFORMAT), "Format refused!");
    }
    {
        SlotText t(MmText::WaveErrBadFormat, "Format 7");
        EXPECT_EQ(errorText(WAVERR_BADFORMAT), "Format 7.");
    }
    {
        // E9 is 233 and needs the full stop. Where char is signed the byte is negative, so a plain
        // comparison with 128 would miss it.
        SlotText t(MmText::WaveErrBadFormat, "Formát\xE9");
        EXPECT_EQ(errorText(WAVERR_BADFORMAT), "Formát\xE9.");
    }
    {
        // An empty text has no last character to look at and stays empty, while the null one below
        // falls back to the numbered message; WAVERR_BADFORMAT is 32.
        SlotText t(MmText::WaveErrBadFormat, "");
        EXPECT_EQ(errorText(WAVERR_BADFORMAT), "");
    }
    {
        SlotText t(MmText::WaveErrBadFormat, nullptr);
        EXPECT_EQ(errorText(WAVERR_BADFORMAT), "Unknown error of the sound system: 32");
    }
}

// The result is the sink's answer, tried both ways; without a sink it is false.
TEST(MmErrorText, ReportGoesToTheSinkWithItsCode) {
    EXPECT_FALSE(reportMmError(nullptr, MMSYSERR_NOMEM));
    RecordingHandler sink;
    for (bool answer : {false, true}) {
        sink.answer = answer;
        EXPECT_EQ(reportMmError(&sink, MMSYSERR_NOMEM), answer);
        EXPECT_EQ(sink.lastText(), errorText(MMSYSERR_NOMEM));
        EXPECT_EQ(sink.lastCode(), (int)MMSYSERR_NOMEM);
    }
}

// A failing call reports once and returns the sink's answer, so true means that the caller may go
// on, not that the device did what was asked.
TEST(WaveDeviceCalls, FailuresAnswerWhatTheSinkAnswers) {
    FakeWaveOut fake(false);
    WaveDevice device(false);
    fake.attach(device);
    fake.openResult = MMSYSERR_ALLOCATED;
    WAVEFORMATEX format = pcmFormat(2, 8000, 16);

    EXPECT_FALSE(openWaveOut(device, &format)) << "no sink: false, nothing reported";
    EXPECT_EQ(device.handle, nullptr);
    RecordingHandler sink;
    device.errorSink = &sink;
    sink.answer = true;
    EXPECT_TRUE(openWaveOut(device, &format)) << "the sink lets the caller go on";
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.lastCode(), (int)MMSYSERR_ALLOCATED);

    // With the sink answering false from here, a true result can only come from a call that
    // succeeded.
    fake.openResult = 0;
    sink.answer = false;
    ASSERT_TRUE(openWaveOut(device, &format));
    EXPECT_NE(device.handle, nullptr);
    fake.pauseResult = MMSYSERR_NOTSUPPORTED;
    EXPECT_FALSE(waveOutPauseChecked(device));
    EXPECT_EQ(sink.lastText(), errorText(MMSYSERR_NOTSUPPORTED));
    EXPECT_TRUE(waveOutRestartChecked(device));
    EXPECT_TRUE(waveOutCloseChecked(device));
    EXPECT_EQ(device.handle, nullptr);
    EXPECT_EQ(sink.reports.size(), 2u);
}

// The message goes out only with more than one device and an id other than 0. Success moves the id
// to 0. On failure the sink decides: false keeps device 3 and fails, true takes device 0 and
// counts as success.
TEST(WaveDeviceCalls, PreferredDevice) {
    struct Case {
        u32 devices, deviceId, messageResult;
        bool sinkAnswer;
        bool result;
        u32 deviceIdAfter;
        bool messageSent;
    } cases[] = {
        {1, 3, 0, false, true, 3, false},   // one device: nothing to choose
        {4, 0, 0, false, true, 0, false},   // device 0 is the preferred one already
        {4, 3, 0, false, true, 0, true},
        {4, 3, MMSYSERR_NOTSUPPORTED, false, false, 3, true},
        {4, 3, MMSYSERR_NOTSUPPORTED, true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devices << " devices, device " << c.deviceId << ", result "
                                        << c.messageResult << ", sink " << c.sinkAnswer);
        FakeWaveOut fake(false);
        WaveDevice device(false);
        fake.attach(device);
        RecordingHandler sink;
        sink.answer = c.sinkAnswer;
        device.errorSink = &sink;
        fake.devices = c.devices;
        fake.messageResult = c.messageResult;
        device.deviceId = c.deviceId;
        EXPECT_EQ(setPreferredWaveOut(device), c.result);
        EXPECT_EQ(device.deviceId, c.deviceIdAfter);
        EXPECT_EQ(fake.countCalls("message"), c.messageSent ? 1u : 0u);
        EXPECT_EQ(sink.reports.size(), c.messageResult ? 1u : 0u);
    }
}

TEST(WaveDeviceCalls, RealDeviceThatDoesNotExist) {
    WaveDevice device(false);
    RecordingHandler sink;
    device.errorSink = &sink;
    // Ids run from 0 to the count less one, so this one is out of range however many devices there
    // are.
    device.deviceId = waveOutGetNumDevs() + 5;
    WAVEFORMATEX format = pcmFormat(2, 44100, 16);
    EXPECT_FALSE(openWaveOut(device, &format));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.lastCode(), (int)MMSYSERR_BADDEVICEID);
    EXPECT_EQ(sink.lastText(), errorText(MMSYSERR_BADDEVICEID));

    // The one device there is answers for its capabilities.
    WAVEOUTCAPSA caps;
    device.deviceId = 0;
    EXPECT_TRUE(getWaveOutDeviceCaps(device, &caps));
    EXPECT_NE(caps.szPname[0], 0);
}

TEST(DescribeSound, SizeFormatDurationFieldsAndEncoding) {
    // 61.5 seconds of 16-bit stereo at 44100 Hz, and 100 bytes more.
    WAVEFORMATEX pcm = pcmFormat(2, 44100, 16);
    // 10848700 bytes in all: divided by 1024 that is 10594.4, shown as 10594 KB, and divided by
    // 176400 it is 61.5006 s, shown as 1 min 1.501 s.
    std::string text = described("Take 1", 176400ull * 61 + 88200 + 100, &pcm);
    EXPECT_EQ(text,
              "Sound: Take 1\n"
              "----------------------------------------\n"
              "Size: 10594 KB\n"
              "Format: PCM\n"
              "Duration: 1 min 1.501 s\n"
              "Format tag: 0x0001\n"
              "Channels: 2\n"
              "Samples per second: 44100\n"
              "Average bytes per second: 176400\n"
              "Block align: 4\n"
              "Bits per sample: 16\n"
              "Extra size: 0\n");

    // The own format names its encoding; no separator without a name; no duration without a byte rate.
    std::vector<u8> own = ownBlockBytes(2, encodingFloat, 48000);
    wave(own)->nAvgBytesPerSec = 0;
    // 1535 bytes are 1.499 KB and show as 1; the 512 further down are exactly half and also show
    // as 1, so sizes round to the nearest, halves upwards.
    text = described("", 1535, wave(own));
    EXPECT_EQ(text.substr(0, 36), "Sound: \nSize: 1 KB\nFormat: unknown (");
    EXPECT_EQ(text.find("Duration"), std::string::npos);
    EXPECT_NE(text.find("\nEncoding: 32-bit float\n"), std::string::npos) << text;
    header(own)->encoding = 9;
    EXPECT_NE(described("", 0, wave(own)).find("\nEncoding: unknown (9)\n"), std::string::npos);
    EXPECT_EQ(described("x", 512, nullptr), "Sound: x\n----------------------------------------\nSize: 1 KB\n");

    // A stream's own length where it is known (a VBR MP3 whose first frame is of 128 kbit/s), the
    // byte rate's where not.
    WAVEFORMATEX mp3 = pcmFormat(2, 44100, 0);
    mp3.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.nAvgBytesPerSec = 16000;
    StreamDuration stream;
    // 4424832 frames at 44100 Hz are 100.336 s. The byte rate gives 1160000 / 16000 = 72.5 s,
    // which is expected once a rate of 0 marks the stream's length as unknown.
    stream.frames = 1152 * 3841;
    stream.rate = 44100;
    EXPECT_NE(described("", 1160000, &mp3, &stream).find("\nDuration: 1 min 40.336 s\n"), std::string::npos);
    stream.rate = 0;
    EXPECT_NE(described("", 1160000, &mp3, &stream).find("\nDuration: 1 min 12.500 s\n"), std::string::npos);

    // The lengths a damaged last granule or size gives: whole minutes beyond 32 bits, the rest under
    // a minute, up to the longest a 64-bit count gives.
    stream.rate = 32768;
    // 60000000000000 s are 1000000000000 whole minutes; the product with 32768 still fits in 64
    // bits.
    stream.frames = (60000000000000ull + 30) * 32768;
    EXPECT_NE(described("", 1160000, &mp3, &stream).find("\nDuration: 1000000000000 min 30.000 s\n"),
              std::string::npos)
        << described("", 1160000, &mp3, &stream);
    // Two ways to the longest length: 2^64 - 1 frames at one a second, then as many bytes at one a
    // second. Counted in milliseconds it would not fit in 64 bits.
    stream.rate = 1;
    stream.frames = ~0ull;
    mp3.nAvgBytesPerSec = 1;
    for (const StreamDuration* d : {(const StreamDuration*)&stream, (const StreamDuration*)nullptr}) {
        const std::string longest = described("", ~0ull, &mp3, d);
        unsigned long long minutes = 0;
        double seconds = -1;
        const size_t at = longest.find("\nDuration: ");
        ASSERT_NE(at, std::string::npos) << longest;
        ASSERT_EQ(sscanf(longest.c_str() + at, "\nDuration: %llu min %lf s", &minutes, &seconds), 2) << longest;
        // Near 3.07e17 neighbouring doubles are 64 apart, so the minutes are compared with a
        // margin.
        EXPECT_NEAR((double)minutes, 18446744073709551615.0 / 60, 1e4) << longest;
        EXPECT_GE(seconds, 0.0);
        EXPECT_LT(seconds, 60.0);
    }
}

// The duration is rounded to the shown millisecond before it is split: a frame either side of whole
// minutes shows those minutes, never "60.000 s"; a length that rounds down keeps its 59.999.
TEST(DescribeSound, DurationRoundsToTheShownMillisecondOnce) {
    WAVEFORMATEX pcm = pcmFormat(2, 44100, 16);
    // 2646000 frames. One frame is 0.023 ms, so minute - 1 is 59.99998 s and rounds to a full
    // minute. 45 frames less is 1.02 ms less and gives 59.999; 66 frames more is 1.497 ms and
    // rounds down to 0.001.
    const u64 minute = 44100 * 60;
    struct Case {
        u64 frames;
        const char* shown;
    } cases[] = {
        {minute - 1, "1 min 0.000 s"},          {minute, "1 min 0.000 s"},
        {minute + 1, "1 min 0.000 s"},          {2 * minute - 1, "2 min 0.000 s"},
        {2 * minute, "2 min 0.000 s"},          {2 * minute + 1, "2 min 0.000 s"},
        {90 * minute - 1, "90 min 0.000 s"},    {90 * minute, "90 min 0.000 s"},
        {90 * minute + 1, "90 min 0.000 s"},    {minute - 45, "0 min 59.999 s"},
        {2 * minute + 66, "2 min 0.001 s"},
    };
    for (const Case& c : cases) {
        const std::string text = described("", c.frames * 4, &pcm);
        EXPECT_NE(text.find("\nDuration: " + std::string(c.shown) + "\n"), std::string::npos) << c.frames << "\n" << text;
    }
    // A stream's own length: an MP3 a frame short of two minutes.
    WAVEFORMATEX mp3 = pcmFormat(2, 44100, 0);
    mp3.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.nAvgBytesPerSec = 16000;
    StreamDuration stream;
    // 5291999 frames are 119.99998 s, which rounds to 120.000 before the split into minutes.
    stream.frames = 2 * minute - 1;
    stream.rate = 44100;
    const std::string text = described("", 1920000, &mp3, &stream);
    EXPECT_NE(text.find("\nDuration: 2 min 0.000 s\n"), std::string::npos) << text;
}
