/*
 * Builds a readable summary of a sound by appending to the caller's text, so whatever it already
 * holds stays in front. describeSound writes name and size, then stops if there is no format;
 * otherwise it asks the conversion manager for the tag's name, works out a duration and lists the
 * raw format fields. The wording and order of arguments come from the message texts, which must
 * match the types passed here.
 */
#include "mm/sound_description.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cmath>
#include <cstring>

#include "mm/mm_texts.h"
#include "mm/sound_format.h"
#include "mm/stream_duration.h"

// The tag's name from the conversion manager; false when no driver knows it.
static bool acmTagName(GString& text, u32 tag) {
    ACMFORMATTAGDETAILSA details;
    // The query reads its inputs from this structure, so everything but the size and the tag has
    // to be zero.
    memset(&details, 0, sizeof details);
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    if (acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR) return false;
    details.szFormatTag[sizeof details.szFormatTag - 1] = 0;
    // An empty name counts as unknown, so the caller falls back to showing the tag number.
    if (!details.szFormatTag[0]) return false;
    stringAppend(text, details.szFormatTag);
    return true;
}

void appendEncodingName(GString& text, u32 encoding) {
    static const MmText names[] = {MmText::EncodingPcm8, MmText::EncodingInt16, MmText::EncodingInt32,
                                   MmText::EncodingFloat, MmText::EncodingDouble};
    // Encodings start at 1 and the table at 0: encoding 3 takes names[2], Int32. Zero and values
    // above 5 show their number instead.
    if (encoding >= 1 && encoding <= 5)
        stringAppend(text, mmText(names[encoding - 1]));
    else
        stringAppendFormat(text, mmText(MmText::EncodingUnknown), encoding);
}

void describeSound(GString& text, const char* name, u64 dataSize, const WAVEFORMATEX* format,
                   const StreamDuration* duration) {
    if (!name) name = "";
    stringAppendFormat(text, mmText(MmText::DescribeName), name);
    if (*name) stringAppend(text, mmText(MmText::DescribeSeparator));
    // Rounds to the nearest KB: 1535 bytes give 1, 1536 give 2, and fewer than 512 give 0.
    stringAppendFormat(text, mmText(MmText::DescribeSize), (unsigned long long)((dataSize + 512) / 1024));
    if (!format) return;

    GString tagName;
    if (!acmTagName(tagName, format->wFormatTag))
        stringFormat(tagName, mmText(MmText::DescribeFormatUnknown), (unsigned)format->wFormatTag);
    stringAppendFormat(text, mmText(MmText::DescribeFormat), tagName.c_str());
    const bool streamed = duration && duration->known();
    // Without a known stream duration the byte rate is the divisor, so a rate of 0 leaves the
    // duration line out.
    if (streamed || format->nAvgBytesPerSec) {
        // Rounded to the shown millisecond once, then split: never 60.000 s. Whole minutes of any
        // length a 64-bit count gives (under 2^64 / 60).
        const f64 seconds = streamed ? duration->seconds() : (f64)dataSize / format->nAvgBytesPerSec;
        // For 59.9996 s this gives 60000 ms, so the rest is 0 and the text gets 1 minute and 0.0
        // seconds.
        const f64 millis = std::floor(seconds * 1000.0 + 0.5);
        const f64 rest = std::fmod(millis, 60000.0);
        stringAppendFormat(text, mmText(MmText::DescribeDuration), (unsigned long long)((millis - rest) / 60000),
                           rest / 1000.0);
    }
    stringAppendFormat(text, mmText(MmText::DescribeFormatTag), (unsigned)format->wFormatTag);
    stringAppendFormat(text, mmText(MmText::DescribeChannels), (unsigned)format->nChannels);
    stringAppendFormat(text, mmText(MmText::DescribeRate), (unsigned)format->nSamplesPerSec);
    stringAppendFormat(text, mmText(MmText::DescribeByteRate), (unsigned)format->nAvgBytesPerSec);
    stringAppendFormat(text, mmText(MmText::DescribeBlockAlign), (unsigned)format->nBlockAlign);
    stringAppendFormat(text, mmText(MmText::DescribeBitsPerSample), (unsigned)format->wBitsPerSample);
    stringAppendFormat(text, mmText(MmText::DescribeExtraSize), (unsigned)format->cbSize);
    if (format->wFormatTag == ownFormatTag) {
        GString encoding;
        appendEncodingName(encoding, encodingOf(format));
        stringAppendFormat(text, mmText(MmText::DescribeEncoding), encoding.c_str());
    }
}
