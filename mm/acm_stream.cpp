/*
 * Pulls bytes from a sound source and passes them through a codec of the audio compression manager
 * in blocks. Opening checks the formats, opens the codec's stream, sizes both buffers and prepares
 * one header that is used for all conversions. From then on fillAndConvert tops up the source
 * buffer and runs one step, and the state moves from new through converting, source finished and
 * flushed to closed. read serves callers of any size by keeping the output they had no room for as
 * pending. A codec that fails inside a guarded call is marked as crashed, and its handles are
 * dropped without being closed.
 */
#include "mm/acm_stream.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

#include "mm/acm_drivers.h"
#include "mm/format_validation.h"
#include "mm/mm_error.h"
#include "mm/mm_texts.h"
#include "mm/plugin_guard.h"
#include "mm/riff_block.h"
#include "mm/sound_format.h"

// The class keeps the header as plain bytes and casts them, so the sizes must agree or the casts
// would reach past the array.
static_assert(sizeof(ACMSTREAMHEADER) == acmStreamHeaderBytes, "the platform's stream header");

namespace {
// The usual size of a source block, 16384 bytes, and the largest output buffer accepted for it, 4
// MB; open falls back to a smaller block above that.
const u32 sourceBlockLimit = 0x4000;
const u32 destinationLimit = 0x400000;

HACMSTREAM streamOf(void* s) { return static_cast<HACMSTREAM>(s); }
HACMDRIVER driverOf(void* d) { return static_cast<HACMDRIVER>(d); }

// A call into the codec with its faults and exceptions contained: either answers mmErrorCodecFailed.
template <class F>
u32 codecCall(F&& call) {
    u32 r = mmErrorCodecFailed;
    try {
        if (!containPluginFaults([&] { r = call(); })) r = mmErrorCodecFailed;
    } catch (...) {
        r = mmErrorCodecFailed;
    }
    return r;
}

}  // namespace

AcmFormatBytes copyAcmFormat(const WAVEFORMATEX* format) {
    // An empty vector stands for no format; reset and the file writer test for it.
    if (!format) return AcmFormatBytes();
    const u8* p = reinterpret_cast<const u8*>(format);
    // PCM copies keep room for the extra-size field, which stays 0.
    const u32 n = storedFormatBytes(format);
    // A PCM format stored in 16 bytes becomes an 18-byte copy whose last two bytes are 0.
    AcmFormatBytes b(std::max<u32>(n, 18), 0);
    memcpy(b.data(), p, n);
    return b;
}

// ---- the stream ----

AcmStream::AcmStream() : errorSink(&ownSink) { memset(header, 0, sizeof header); }

// Also deletes the source, which the stream owns.
AcmStream::~AcmStream() { close(1); }

// A failing call's text, and the source's name when the stream has one.
bool AcmStream::report(u32 result) {
    // As with the driver calls, a failure gives the sink's answer, so a true result may follow a
    // reported error.
    if (result == MMSYSERR_NOERROR) return true;
    if (sourceName.empty() || !errorSink) return reportMmError(errorSink, result);
    GString cause, text;
    mmErrorText(cause, result);
    errorText(text, cause.c_str(), nullptr, sourceName.c_str(), 0);
    return errorSink->report(text.c_str(), (int)result);
}

// A source whose sizes disagree, or whose ADPCM blocks cannot be, never reaches a codec: the system's
// converters compute their buffers from them (and may end the process on a byte rate of 0, or fault
// on a block align of 0).
bool AcmStream::sizesAgree(const WAVEFORMATEX* from) {
    // Runs before a driver or stream is opened for the format; the result is false whatever the
    // sink answers.
    FormatProblem p = checkCodecBlockSizes(from, WideByteRate::refused);
    if (!p) return true;
    GString text;
    formatProblemText(text, p);
    reportToHandler(errorSink, text.c_str(), nullptr, sourceName.empty() ? nullptr : sourceName.c_str(), 0);
    return false;
}

// Returns nothing on purpose: after a codec failure the callers give up no matter what the sink
// says.
void AcmStream::reportFault() {
    if (sourceName.empty()) {
        reportMmError(errorSink, mmErrorCodecFailed);
        return;
    }
    GString text;
    stringFormat(text, mmText(MmText::CodecFailedOn), sourceName.c_str());
    reportMessage(errorSink, text.c_str(), (int)mmErrorCodecFailed);
}

// A codec that failed inside a call is not called again: its stream and driver are left to it.
bool AcmStream::codecFailed(u32 result) {
    // With stream, driver and prepared cleared, a later close has no codec handle left to call.
    // The closed state ends the loops that read or convert, and crashed keeps reset from opening
    // the codec again until the next open.
    if (result != mmErrorCodecFailed) return false;
    crashed = true;
    stream = nullptr;
    prepared = false;
    driver = nullptr;
    ownsDriver = false;
    state = acmClosed;
    pendingCount = 0;
    pending = nullptr;
    return true;
}

bool AcmStream::setInner(SoundSource* source) {
    // The stream takes ownership and deletes the source it replaces. Passing the present source
    // again keeps it, which openToPcm relies on when it hands the same pointer on to open.
    if (inner != source) {
        if (inner) inner->close(1);
        delete inner;
    }
    inner = source;
    return true;
}

bool AcmStream::openStream() {
    if (crashed) return false;
    HACMSTREAM s = nullptr;
    HACMDRIVER d = driverOf(driver);
    WAVEFORMATEX* from = mutableFormat(sourceFormat);
    WAVEFORMATEX* to = mutableFormat(destinationFormat);
    // The non-realtime flag admits codecs that convert more slowly than the sound would play.
    u32 r = codecCall([&] { return acmStreamOpen(&s, d, from, to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME); });
    stream = r == MMSYSERR_NOERROR ? s : nullptr;
    if (codecFailed(r)) {
        reportFault();
        return false;
    }
    // The handle is tested as well, since the sink may answer true to a failed open.
    return report(r) && stream;
}

// Ties the header to the buffers at their present addresses and sizes, so neither buffer may be
// reallocated until the header is unprepared.
bool AcmStream::prepareHeader() {
    ACMSTREAMHEADER* h = reinterpret_cast<ACMSTREAMHEADER*>(header);
    memset(h, 0, sizeof *h);
    h->cbStruct = sizeof *h;
    h->pbSrc = sourceBuffer.data();
    h->cbSrcLength = (DWORD)sourceBuffer.size();
    h->pbDst = destinationBuffer.data();
    h->cbDstLength = (DWORD)destinationBuffer.size();
    u32 r = acmStreamPrepareHeader(streamOf(stream), h, 0);
    prepared = r == MMSYSERR_NOERROR;
    return report(r);
}

bool AcmStream::open(SoundSource* source, const WAVEFORMATEX* from, u64 byteCount, const WAVEFORMATEX* to,
                     void* useDriver) {
    // Comes first, so the source belongs to the stream even when the open fails further on.
    setInner(source);
    // Must precede the changes below: the old header still refers to the old buffers and needs
    // their sizes.
    closeStream();
    crashed = false;
    sourceFormat = copyAcmFormat(from);
    destinationFormat = copyAcmFormat(to);
    total = byteCount;
    usedTotal = producedTotal = 0;
    held = producedNow = pendingCount = 0;
    pending = nullptr;
    state = acmNew;
    started = tailPadded = false;
    // An owned driver is closed when another takes its place; the caller's driver is taken over
    // without ownership.
    if (driver != useDriver && ownsDriver) closeAcmDriver(driver, nullptr);
    if (driver != useDriver) ownsDriver = false;
    driver = useDriver;

    // The codec's stream has to be open before the size queries below can ask it anything.
    if (!sizesAgree(from) || !openStream()) return false;
    const u32 align = from->nBlockAlign ? from->nBlockAlign : 1;
    // A short source gets a block of its own size; a longer one gets the limit rounded up to whole
    // frames. With an align of 6 that is 16386, as 16384 would split a frame.
    u32 block = byteCount < sourceBlockLimit ? (u32)byteCount : (sourceBlockLimit + align - 1) / align * align;
    // A source of 0 bytes still needs a buffer that is not empty.
    if (!block) block = align;
    tailBlock = paddedTailBytes(from, to, align);
    // A tail size of 0 may mean no padding or a failed codec, and crashed tells them apart.
    if (crashed) return false;
    // The padded tail has to fit into the source buffer.
    block = std::max(block, tailBlock);
    DWORD size = 0;
    if (!askSize(block, &size)) return false;
    if (size > destinationLimit) {
        // Falls back to the smallest block that holds a frame and a padded tail; the output size
        // is asked again for it.
        block = std::max(align, tailBlock);
        if (!askSize(block, &size)) return false;
    }
    try {
        sourceBuffer.assign(block, 0);
        destinationBuffer.assign(std::max<DWORD>(size, 1), 0);
    } catch (const std::bad_alloc&) {
        return reportMmError(errorSink, MMSYSERR_NOMEM);
    }
    return prepareHeader();
}

// PCM going to a format that packs several frames to a block: the source bytes of one block, to
// which the last partial block is padded with silence. 0 when nothing is padded, or when the codec
// faulted (reported, and not called again).
u32 AcmStream::paddedTailBytes(const WAVEFORMATEX* from, const WAVEFORMATEX* to, u32 align) {
    const u32 fromTag = waveFormatTagOf(from), toTag = waveFormatTagOf(to);
    // Padding concerns sample sources with a coded destination; between sample formats no frames
    // are packed together, so nothing needs filling up.
    if ((fromTag != WAVE_FORMAT_PCM && fromTag != WAVE_FORMAT_IEEE_FLOAT) || toTag == WAVE_FORMAT_PCM ||
        toTag == WAVE_FORMAT_IEEE_FLOAT || to->nBlockAlign == 0)
        return 0;
    HACMSTREAM h = streamOf(stream);
    DWORD bytes = 0;
    // Asks in the reverse direction: how much source makes one destination block.
    u32 r = codecCall([&] { return acmStreamSize(h, to->nBlockAlign, &bytes, ACM_STREAMSIZEF_DESTINATION); });
    if (codecFailed(r)) {
        reportFault();
        return 0;
    }
    // A block of one source frame or less has nothing to fill, and one above 262144 bytes is not
    // padded, which bounds the source buffer.
    if (r != MMSYSERR_NOERROR || bytes <= align || bytes > sourceBlockLimit * 16) return 0;
    // Rounded up to whole source frames: 2041 bytes at an align of 4 become 2044.
    return (bytes + align - 1) / align * align;
}

// Asks how large the output of a source block can get. False after a codec failure, else the
// answer of report.
bool AcmStream::askSize(u32 block, DWORD* size) {
    HACMSTREAM h = streamOf(stream);
    u32 r = codecCall([&] { return acmStreamSize(h, block, size, ACM_STREAMSIZEF_SOURCE); });
    if (codecFailed(r)) {
        reportFault();
        return false;
    }
    return report(r);
}

bool findPcmDecoder(const WAVEFORMATEX* from, AcmConversion* found, ErrorHandler* sink) {
    // Checked ahead of the search, because the search already hands the format to codecs in its
    // query opens.
    if (FormatProblem p = checkCodecBlockSizes(from, WideByteRate::refused)) {
        GString text;
        formatProblemText(text, p);
        reportMessage(sink, text.c_str(), 0);
        return false;
    }
    // PCM is the one condition; channels, rate and 16 bits are wishes, so a codec that can only
    // give another rate is still used.
    AcmFormatWish required = {WAVE_FORMAT_PCM, 0, 0, 0};
    AcmFormatWish preferred = {WAVE_FORMAT_PCM, from->nChannels, from->nSamplesPerSec, 16};
    if (findAcmConversion(required, preferred, from, found, sink)) return true;
    reportMessage(sink, mmText(MmText::NoCodec), 0);
    return false;
}

bool AcmStream::openToPcm(SoundSource* source, const WAVEFORMATEX* from, u64 byteCount) {
    setInner(source);
    if (!sizesAgree(from)) return false;
    AcmConversion found;
    if (!findPcmDecoder(from, &found, errorSink)) return false;
    void* opened = nullptr;
    if (!openAcmDriver(&opened, found.driverId, errorSink) || !opened) return false;
    bool ok = open(source, from, byteCount, asFormat(found.format), opened);
    // Set after open, which clears the flag when the driver changes, and set on failure too, so
    // that close releases the driver.
    ownsDriver = true;  // closed with the stream
    return ok;
}

// Unprepares and closes the stream (failures reported); the driver stays.
void AcmStream::closeStream() {
    ACMSTREAMHEADER* h = reinterpret_cast<ACMSTREAMHEADER*>(header);
    if (prepared) {
        // convertStep shortens the source length to what it hands over, but unpreparing needs the
        // lengths the header was prepared with.
        h->cbSrcLength = (DWORD)sourceBuffer.size();
        h->cbDstLength = (DWORD)destinationBuffer.size();
        report(acmStreamUnprepareHeader(streamOf(stream), h, 0));
        prepared = false;
    }
    if (stream) {
        void* s = stream;
        // Cleared before the call, so the handle is not closed a second time whatever the close
        // reports.
        stream = nullptr;
        report(acmStreamClose(streamOf(s), 0));
    }
}

// Starts the conversion afresh by reopening the codec's stream with the same formats, driver and
// buffers. The source's position and the total are left alone; seek and rewind settle those
// beforehand.
bool AcmStream::reset() {
    if (stream) report(acmStreamReset(streamOf(stream), 0));
    closeStream();
    usedTotal = producedTotal = 0;
    held = producedNow = pendingCount = 0;
    pending = nullptr;
    state = acmNew;
    started = tailPadded = false;
    if (sourceFormat.empty() || !openStream()) return false;
    return prepareHeader();
}

bool AcmStream::close(u32) {
    // The order matters: the stream goes before the driver it runs on, and before the buffers its
    // header points to.
    closeStream();
    bool ok = true;
    // A driver passed in by the caller is not closed here, just forgotten.
    if (driver && ownsDriver) ok = closeAcmDriver(driver, errorSink);
    driver = nullptr;
    ownsDriver = false;
    if (inner) {
        ok = inner->close(1) && ok;
        delete inner;
        inner = nullptr;
    }
    sourceBuffer.clear();
    sourceBuffer.shrink_to_fit();
    destinationBuffer.clear();
    destinationBuffer.shrink_to_fit();
    state = acmClosed;
    // Pending output lay in the destination buffer freed above.
    pendingCount = 0;
    pending = nullptr;
    return ok;
}

// The source's own position, which runs ahead of the converted part by the bytes still held.
u64 AcmStream::position() const { return inner ? inner->position() : 0; }

bool AcmStream::seek(u64 start, u64 length) {
    if (!inner || !inner->seek(start, length)) return false;
    total = length + leadBytes;
    // The codec may keep state from the old position, so its stream is opened anew.
    return reset();
}

bool AcmStream::rewind() {
    if (!inner || !inner->rewind()) return false;
    return reset();
}

bool AcmStream::fillSource() {
    if (!inner) return true;
    // Bytes not yet read from the source, held at 0 if the counts pass the total. With a total of
    // 40000, 16000 used and 384 held in a buffer of 16384, 23616 remain and 16000 are asked for.
    u64 remaining = total - std::min(total, usedTotal + held);
    u32 want = (u32)std::min<u64>(sourceBuffer.size() - held, remaining);
    while (want) {
        u32 n = want;
        if (!inner->read(sourceBuffer.data() + held, &n)) return false;
        // A source that ends before its total is no error; convertStep finishes once the codec
        // neither takes nor gives anything.
        if (!n) break;
        // New bytes go behind those the codec left over, which dropUsed has moved to the front.
        held += n;
        want -= n;
    }
    return true;
}

// Makes one move of the state machine. It may succeed without output, so callers go by the state
// and not by producedNow to find the end.
bool AcmStream::convertStep() {
    ACMSTREAMHEADER* h = reinterpret_cast<ACMSTREAMHEADER*>(header);
    producedNow = 0;
    if (state == acmNew) state = acmConverting;
    if (state == acmConverting || state == acmSourceFinished) {
        const bool ending = state == acmSourceFinished;
        // Comes before the source length is set, because padding raises held.
        if (ending) padTail();
        h->cbSrcLength = held;
        h->cbSrcLengthUsed = 0;
        h->cbDstLengthUsed = 0;
        // The start flag is repeated until the codec has used some source; the end flag goes with
        // the calls made after the source is finished.
        u32 flags = ending ? ACM_STREAMCONVERTF_END | (started ? 0 : ACM_STREAMCONVERTF_START)
                    : usedTotal == 0 ? ACM_STREAMCONVERTF_START : 0;
        HACMSTREAM target = streamOf(stream);
        u32 r = codecCall([&] { return acmStreamConvert(target, h, flags); });
        if (codecFailed(r)) {
            reportFault();
            return false;
        }
        if (r != MMSYSERR_NOERROR) return report(r);
        started = true;
        // Both counts come from the codec and are limited to what it was given, so dropUsed cannot
        // take more than is held and read cannot copy past the output buffer.
        u32 used = std::min<u32>(h->cbSrcLengthUsed, h->cbSrcLength);
        u32 produced = std::min<u32>(h->cbDstLengthUsed, (u32)destinationBuffer.size());
        producedNow = produced;
        producedTotal += produced;
        if (ending) {
            // The tail goes to the codec once: what the first end call leaves of it is dropped, and
            // the end calls after it, with no source, repeat until the codec gives nothing more.
            held = 0;
            if (!produced) state = acmFlushed;
            return true;
        }
        if (!used && !produced) {
            // The codec takes nothing more without the end flag: the whole source counts as used,
            // and what is held is the tail handed over with the end flag.
            usedTotal = total;
            state = acmSourceFinished;
            return true;
        }
        dropUsed(used);
        usedTotal += used;
        // The end call comes in the next step, even if nothing is held any more, so the codec can
        // give out what it has kept back.
        if (usedTotal >= total) state = acmSourceFinished;
        return true;
    }
    // Closing takes two steps: the first unprepares the header, the next finds it unprepared and
    // sets the closed state. Neither produces output.
    if (state == acmFlushed) {
        if (!prepared) {
            state = acmClosed;
            return true;
        }
        h->cbSrcLength = (DWORD)sourceBuffer.size();
        h->cbDstLength = (DWORD)destinationBuffer.size();
        // Cleared first, so closeStream does not unprepare the header again.
        prepared = false;
        return report(acmStreamUnprepareHeader(streamOf(stream), h, 0));
    }
    return true;
}

void AcmStream::dropUsed(u32 used) {
    // The ranges may overlap, hence memmove. With 16384 held and 16000 used, the last 384 bytes
    // move to the front.
    memmove(sourceBuffer.data(), sourceBuffer.data() + used, held - used);
    held -= used;
}

// Fills the held tail with silence up to whole destination blocks, once, before the end call.
void AcmStream::padTail() {
    if (!tailBlock || !held || held % tailBlock == 0 || tailPadded) return;
    tailPadded = true;
    // With a tail block of 2044, 3000 held bytes are filled up to 4088, or to the end of the
    // buffer if that comes first.
    const u32 to = std::min<u32>((held + tailBlock - 1) / tailBlock * tailBlock, (u32)sourceBuffer.size());
    const WAVEFORMATEX* from = asFormat(sourceFormat);
    // 8-bit PCM is unsigned with its middle at 0x80; wider PCM and float samples are silent at 0.
    const u8 silence = waveFormatTagOf(from) == WAVE_FORMAT_PCM && from->wBitsPerSample == 8 ? 0x80 : 0;
    memset(sourceBuffer.data() + held, silence, to - held);
    held = to;
}

bool AcmStream::fillAndConvert() {
    producedNow = 0;
    if (state == acmClosed) return true;
    // Once the source is finished nothing more is read, so the tail stays as it is for the end
    // call.
    if ((state == acmNew || state == acmConverting) && !fillSource()) return false;
    return convertStep();
}

bool AcmStream::read(void* buffer, u32* bytes) {
    u8* out = static_cast<u8*>(buffer);
    const u32 want = *bytes;
    // Output left over from the previous read goes out first.
    u32 got = std::min(want, pendingCount);
    if (got) {
        memcpy(out, pending, got);
        pending += got;
        pendingCount -= got;
    }
    // Runs only when the request exceeds what was pending, so the next conversion never overwrites
    // pending bytes in the destination buffer.
    while (got < want && state != acmClosed) {
        if (!fillAndConvert()) {
            *bytes = got;
            // The bytes copied before the failure are still counted for the caller.
            return false;
        }
        u32 n = std::min(producedNow, want - got);
        memcpy(out + got, destinationBuffer.data(), n);
        got += n;
        // If 1000 bytes are wanted and a step produces 4608, the other 3608 stay in the buffer for
        // the next read.
        if (n < producedNow) {
            pending = destinationBuffer.data() + n;
            pendingCount = producedNow - n;
        }
    }
    *bytes = got;
    // A count below the request, with true, means the stream has ended.
    return true;
}
