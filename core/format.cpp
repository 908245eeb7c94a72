/*
 * Writes times, sizes and dates as text and compares texts with or without regard to case. The two
 * time functions split their input into whole seconds and milliseconds and share formatClock. The
 * comparisons without case all end in compareNoCase, which folds through toLowerChar, so they
 * agree on the order.
 */
#include "core/format.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/texts.h"

namespace {
void formatClock(char* buffer, u32 size, u64 wholeSeconds, u32 ms) {
    // 3725004 ms arrive as 3725 seconds and 4 ms: 1 hour, 2 minutes and 5 seconds, written
    // "1:02:05.004". The leading unit is not padded.
    const unsigned long long hours = wholeSeconds / 3600;
    const u32 minutes = (u32)(wholeSeconds % 3600 / 60), seconds = (u32)(wholeSeconds % 60);
    if (hours > 0)
        snprintf(buffer, size, "%llu:%02u:%02u.%03u", hours, minutes, seconds, ms);
    else if (minutes > 0)
        snprintf(buffer, size, "%u:%02u.%03u", minutes, seconds, ms);
    else
        snprintf(buffer, size, "%u.%03u", seconds, ms);
}
}  // namespace

void formatTime(char* buffer, u32 size, u64 milliseconds) {
    formatClock(buffer, size, milliseconds / 1000, (u32)(milliseconds % 1000));
}

void formatFrameTime(char* buffer, u32 size, u64 frames, u32 rate) {
    // The remainder is below rate, a 32-bit value, so multiplying it by 1000 fits in 64 bits.
    // 66150 frames at 44100 leave 22050, which gives 500 ms and "1.500".
    if (rate) formatClock(buffer, size, frames / rate, (u32)(frames % rate * 1000 / rate));
    else formatClock(buffer, size, 0, 0);
}

void formatSize(char* buffer, u32 size, i64 bytes) {
    if (bytes < 1024) {
        snprintf(buffer, size, "%lld", (long long)bytes);
        return;
    }
    static const CoreText units[] = {CoreText::SizeKb, CoreText::SizeMb, CoreText::SizeGb};
    u32 shift = 10;
    for (CoreText unit : units) {
        // 1048575 bytes shift to 1023 and stay in Kb; 1048576 shift to 1024 and move on to Mb.
        if ((bytes >> shift) < 1024) {
            snprintf(buffer, size, coreText(unit), (f64)bytes / (f64)(1LL << shift));
            return;
        }
        shift += 10;
    }
    snprintf(buffer, size, coreText(CoreText::SizeTb), (f64)bytes / (f64)(1LL << 40));
}

void formatHexPair(char buffer[100], u32 value) { snprintf(buffer, 100, "%#x %X", value, value); }

// The user's locale decides case for bytes above 127; CharLowerBuff/CharUpperBuff use it.
char toLowerChar(char c) {
    if ((u8)c < 128) return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    CharLowerBuffA(&c, 1);
    return c;
}

char toUpperChar(char c) {
    if ((u8)c < 128) return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    CharUpperBuffA(&c, 1);
    return c;
}

void textToLowerInPlace(char* text, u32 n) {
    for (u32 i = 0; i < n; ++i) text[i] = toLowerChar(text[i]);
}

int compareNoCase(const char* a, u32 na, const char* b, u32 nb) {
    u32 n = na < nb ? na : nb;
    for (u32 i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so characters above 127 sort after the ASCII ones.
        u8 x = (u8)toLowerChar(a[i]), y = (u8)toLowerChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

int compareTextNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    return compareNoCase(a, (u32)strlen(a), b, (u32)strlen(b));
}

static const char* slotText(const void* slot) {
    // A qsort callback gets the address of the array element, so the slot points to the char
    // pointer, not to the text.
    const char* text = *static_cast<const char* const*>(slot);
    return text ? text : "";
}

int compareSlotsNoCase(const void* a, const void* b) { return compareTextNoCase(slotText(a), slotText(b)); }

int compareSlotsBytes(const void* a, const void* b) {
    int r = strcmp(slotText(a), slotText(b));
    return r < 0 ? -1 : r > 0;
}

void formatDateTime(GString& out, i64 seconds) {
    stringClear(out);
    // Seconds since 1970 to a FILETIME (100 ns since 1601), then to local time.
    ULARGE_INTEGER ticks;
    // 11644473600 seconds lie between 1601 and 1970, so 0 becomes 116444736000000000 ticks.
    ticks.QuadPart = (u64)(seconds + 11644473600LL) * 10000000ULL;
    FILETIME utc = {ticks.LowPart, ticks.HighPart}, local;
    SYSTEMTIME time;
    if (seconds < 0 || !FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return;
    char date[128], clock[64];
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, date, sizeof date)) return;
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock)) return;
    stringFormat(out, "%s %s", date, clock);
}
