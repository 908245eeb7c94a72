/*
 * Wraps the audio compression manager's driver and format calls, and builds the search for a
 * conversion's driver and destination format on top of them. Enumerations hand a context struct to
 * a system callback, which passes what it finds to a vector or to the caller's callback. The
 * search lists the enabled drivers, opens one after another, scores the formats it offers for the
 * source and keeps the best one together with its driver's id. Drivers opened during a search or a
 * collection are closed again before it returns, so a caller that wants to convert opens the found
 * id itself.
 */
#include "mm/acm_drivers.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

#include "core/guard.h"
#include "core/processor_fault.h"
#include "mm/mm_error.h"
#include "mm/plugin_guard.h"

namespace {
HACMDRIVER driverOf(void* d) { return static_cast<HACMDRIVER>(d); }

// The result is true on success; otherwise it is whatever the sink's report answers, so a true
// answer does not by itself prove that the call worked.
bool checked(u32 result, ErrorHandler* sink) { return result == MMSYSERR_NOERROR || reportMmError(sink, result); }

u32 maxFormatSize(void* driver, ErrorHandler* sink, bool* ok) {
    DWORD size = 0;
    *ok = checked(acmMetrics(reinterpret_cast<HACMOBJ>(driver), ACM_METRIC_MAX_SIZE_FORMAT, &size), sink);
    // At least 18 bytes, the size of a WAVEFORMATEX with its extra-size field, even when the
    // driver names less or the query failed and left 0.
    return std::max<u32>(size, 18);
}
}  // namespace

namespace {
// Lives on the stack of enumAcmDrivers for the length of the enumeration; the callback reaches it
// through the instance value.
struct DriverEnumContext {
    std::vector<AcmDriverInfo>* drivers;
    ExceptionCarrier failures;
};

BOOL CALLBACK collectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD support) {
    DriverEnumContext* c = reinterpret_cast<DriverEnumContext*>(instance);
    // Failures inside the body are kept in the carrier and turn into FALSE, which ends the
    // enumeration; enumAcmDrivers looks at the carrier afterwards.
    return callGuarded(&c->failures, FALSE, [&]() -> BOOL {
        ACMDRIVERDETAILSA details;
        AcmDriverInfo info = {};
        info.id = id;
        info.support = support;
        // A driver whose details cannot be read is still listed, with its id and support flags but
        // empty names and 0 format tags.
        if (getAcmDriverDetails(id, &details, nullptr)) {
            memcpy(info.shortName, details.szShortName, sizeof info.shortName);
            memcpy(info.longName, details.szLongName, sizeof info.longName);
            info.formatTags = details.cFormatTags;
            info.mid = details.wMid;
            info.pid = details.wPid;
        }
        c->drivers->push_back(info);
        return TRUE;
    });
}

// Carries the caller's callback through the system's enumeration, along with the driver and source
// that the query open needs.
struct FormatEnumContext {
    HACMDRIVER driver;
    const WAVEFORMATEX* source;
    AcmFormatCallback callback;
    void* context;
    ExceptionCarrier failures;
};

BOOL CALLBACK offerFormat(HACMDRIVERID, LPACMFORMATDETAILSA details, DWORD_PTR instance, DWORD) {
    FormatEnumContext* c = reinterpret_cast<FormatEnumContext*>(instance);
    return callGuarded(&c->failures, FALSE, [&]() -> BOOL {
        // Starts as an error, so a query that never gets to assign its result counts as a refusal.
        u32 r = MMSYSERR_ERROR;
        HACMDRIVER driver = c->driver;
        WAVEFORMATEX* from = const_cast<WAVEFORMATEX*>(c->source);
        WAVEFORMATEX* to = details->pwfx;
        // A codec that faults in the query offers nothing.
        containPluginFaults([&] { r = acmStreamOpen(nullptr, driver, from, to, nullptr, 0, 0, ACM_STREAMOPENF_QUERY); });
        // A refused format is skipped and the enumeration goes on; FALSE is kept for a callback
        // that wants to stop.
        if (r != MMSYSERR_NOERROR) return TRUE;
        return c->callback(c->context, details->pwfx, details->szFormat) ? TRUE : FALSE;
    });
}
}  // namespace

bool enumAcmDrivers(std::vector<AcmDriverInfo>& drivers, bool includeDisabled, ErrorHandler* sink) {
    drivers.clear();
    DriverEnumContext c;
    c.drivers = &drivers;
    u32 r = acmDriverEnum(guardedCallback<collectDriver>, reinterpret_cast<DWORD_PTR>(&c),
                          includeDisabled ? ACM_DRIVERENUMF_DISABLED : 0);
    // The carrier is looked at before r, so a failure in the callback is reported as an error
    // whatever the enumeration itself returned.
    if (c.failures.take()) return reportMmError(sink, MMSYSERR_ERROR);
    if (r != MMSYSERR_NOERROR) return reportMmError(sink, r);
    if (drivers.empty()) return reportMmError(sink, MMSYSERR_NODRIVER);
    return true;
}

bool openAcmDriver(void** driver, void* driverId, ErrorHandler* sink) {
    HACMDRIVER had = nullptr;
    u32 r = acmDriverOpen(&had, static_cast<HACMDRIVERID>(driverId), 0);
    *driver = r == MMSYSERR_NOERROR ? had : nullptr;
    // The handle is null after a failure even if the sink answers true, which is why callers in
    // this file test both the answer and the handle.
    return r == MMSYSERR_NOERROR || reportMmError(sink, r);
}

bool closeAcmDriver(void* driver, ErrorHandler* sink) {
    u32 r = acmDriverClose(driverOf(driver), 0);
    return r == MMSYSERR_NOERROR || reportMmError(sink, r);
}

bool enumAcmFormats(void* driver, const WAVEFORMATEX* source, u32 flags, AcmFormatCallback callback, void* context,
                    ErrorHandler* sink) {
    bool ok;
    u32 maxSize = maxFormatSize(driver, sink, &ok);
    if (!ok) return false;
    // The enumeration reads the source format from the same buffer it is given for details, so the
    // buffer starts as a copy of the source. It is then widened to the driver's largest format: an
    // 18-byte source and a maximum of 50 give 50 bytes, with zeros after the copy.
    AcmFormatBytes buffer = copyAcmFormat(source);
    buffer.resize(std::max<size_t>(buffer.size(), maxSize), 0);
    ACMFORMATDETAILSA details;
    memset(&details, 0, sizeof details);
    details.cbStruct = sizeof details;
    details.pwfx = mutableFormat(buffer);
    details.cbwfx = (DWORD)buffer.size();
    details.dwFormatTag = WAVE_FORMAT_UNKNOWN;
    FormatEnumContext c;
    c.driver = driverOf(driver);
    // The query opens use the caller's source, not the buffer above, which belongs to the
    // enumeration while it runs.
    c.source = source;
    c.callback = callback;
    c.context = context;
    u32 r = acmFormatEnumA(driverOf(driver), &details, guardedCallback<offerFormat>, reinterpret_cast<DWORD_PTR>(&c),
                           flags);
    if (c.failures.take()) return reportMmError(sink, MMSYSERR_ERROR);
    return r == MMSYSERR_NOERROR || reportMmError(sink, r);
}

// The weights are distinct powers of two, so a score tells exactly which fields matched, and a
// matching tag (16) outweighs bits, channels and rate together (14). A candidate matching tag and
// bits scores 1 + 16 + 8 = 25, one matching all but the tag 15.
u32 acmCandidateScore(const WAVEFORMATEX* c, const AcmFormatWish& p) {
    u32 score = 1;
    if (p.tag && c->wFormatTag == p.tag) score += 0x10;
    if (p.bits && c->wBitsPerSample == p.bits) score += 8;
    if (p.channels && c->nChannels == p.channels) score += 4;
    if (p.rate && c->nSamplesPerSec == p.rate) score += 2;
    return score;
}

static u32 rateDistance(u32 rate, u32 wanted) { return rate > wanted ? rate - wanted : wanted - rate; }

bool acmCandidateWins(const WAVEFORMATEX* candidate, u32 score, const WAVEFORMATEX* best, u32 bestScore,
                      const AcmFormatWish& preferred) {
    // With no best yet the first candidate wins whatever its score.
    if (!best || score > bestScore) return true;
    // From here the scores are equal, so both candidates match the same fields; if this one has
    // the preferred rate, so does the best, and the earlier one stays.
    if (score < bestScore || !preferred.rate || candidate->nSamplesPerSec == preferred.rate) return false;
    // For a preferred 44100, a candidate at 48000 is 3900 away and replaces a best at 22050, which
    // is 22050 away. An equal distance keeps the earlier one.
    return rateDistance(candidate->nSamplesPerSec, preferred.rate) < rateDistance(best->nSamplesPerSec, preferred.rate);
}

namespace {
// State shared by the callbacks of one search across its drivers; best points at the caller's
// result, which is updated in place.
struct SearchState {
    AcmFormatWish required;
    AcmFormatWish preferred;
    u32 perfect;
    void* driverId;
    AcmConversion* best;
    u32 bestScore;
    bool done;
};

bool considerCandidate(void* context, const WAVEFORMATEX* c, const char*) {
    SearchState* s = static_cast<SearchState*>(context);
    const AcmFormatWish& r = s->required;
    // Required fields filter and do not score: a mismatch in one drops the candidate, and true
    // keeps the enumeration going.
    if ((r.tag && c->wFormatTag != r.tag) || (r.channels && c->nChannels != r.channels) ||
        (r.rate && c->nSamplesPerSec != r.rate) || (r.bits && c->wBitsPerSample != r.bits))
        return true;
    u32 score = acmCandidateScore(c, s->preferred);
    if (acmCandidateWins(c, score, asFormat(s->best->format), s->bestScore, s->preferred)) {
        // The candidate is copied because it lies in the enumeration's buffer, which is gone once
        // enumAcmFormats returns.
        s->best->format = copyAcmFormat(c);
        s->best->driverId = s->driverId;
        s->bestScore = score;
    }
    // Nothing can beat a full match, so the false answer ends this driver's enumeration and done
    // ends the loop over drivers.
    if (score == s->perfect) s->done = true;
    return !s->done;
}
}  // namespace

bool findAcmConversion(const AcmFormatWish& required, const AcmFormatWish& preferred, const WAVEFORMATEX* source,
                       AcmConversion* found, ErrorHandler* sink) {
    found->driverId = nullptr;
    found->format.clear();
    std::vector<AcmDriverInfo> drivers;
    if (!enumAcmDrivers(drivers, false, sink)) return false;
    SearchState s = {required, preferred, 0, nullptr, found, 0, false};
    // The highest score the given wishes allow: 31 when all four are set, 1 when none is, in which
    // case the first acceptable candidate ends the search.
    s.perfect = 1 + (preferred.tag ? 0x10 : 0) + (preferred.bits ? 8 : 0) + (preferred.channels ? 4 : 0) +
                (preferred.rate ? 2 : 0);
    for (const AcmDriverInfo& d : drivers) {
        void* opened = nullptr;
        // A driver that will not open is passed over without a report, since another one may still
        // serve.
        if (!openAcmDriver(&opened, d.id, nullptr) || !opened) continue;
        s.driverId = d.id;
        // A driver that does not know the source's tag may still accept it (read as PCM): not taken.
        std::string tagName;
        if (acmFormatTagName(opened, source->wFormatTag, tagName))
            enumAcmFormats(opened, source, AcmEnumConvert, considerCandidate, &s, nullptr);
        closeAcmDriver(opened, nullptr);
        if (s.done) break;
    }
    // Copied formats are at least 18 bytes long, so an empty one means that no candidate was
    // taken.
    return !found->format.empty();
}

bool getAcmDriverDetails(void* driverId, tACMDRIVERDETAILSA* details, ErrorHandler* sink) {
    memset(details, 0, sizeof *details);
    details->cbStruct = sizeof *details;
    return checked(acmDriverDetailsA(static_cast<HACMDRIVERID>(driverId), details, 0), sink);
}

bool getDriverFormatTagDetails(void* driver, u32 index, tACMFORMATTAGDETAILSA* details, ErrorHandler* sink) {
    memset(details, 0, sizeof *details);
    details->cbStruct = sizeof *details;
    details->dwFormatTagIndex = index;
    return checked(acmFormatTagDetailsA(driverOf(driver), details, ACM_FORMATTAGDETAILSF_INDEX), sink);
}

bool getFormatTagDetails(u32 index, tACMFORMATTAGDETAILSA* details, ErrorHandler* sink) {
    // A null driver lets the system answer for the installed drivers as a whole.
    return getDriverFormatTagDetails(nullptr, index, details, sink);
}

bool getAcmFormatDetails(void* driver, u32 tag, u32 index, tACMFORMATDETAILSA* details, AcmFormatBytes* format,
                         ErrorHandler* sink) {
    bool ok;
    u32 size = maxFormatSize(driver, sink, &ok);
    if (!ok) return false;
    // The buffer is sized by the driver's largest format before the call, because the size of this
    // one is not known yet.
    format->assign(size, 0);
    memset(details, 0, sizeof *details);
    details->cbStruct = sizeof *details;
    details->dwFormatIndex = index;
    details->dwFormatTag = tag;
    details->pwfx = mutableFormat(*format);
    details->cbwfx = size;
    if (!checked(acmFormatDetailsA(driverOf(driver), details, ACM_FORMATDETAILSF_INDEX), sink)) return false;
    // Cut to the size the driver filled in, but never below the 16 bytes of a PCM format.
    format->resize(std::max<u32>(details->cbwfx, 16));
    return true;
}

bool setAcmDriverPriority(void* driverId, u32 priority, u32 flags, ErrorHandler* sink) {
    return checked(acmDriverPriority(static_cast<HACMDRIVERID>(driverId), priority, flags), sink);
}

bool collectAcmDrivers(std::vector<AcmDriverRecord>& records, bool includeDisabled, ErrorHandler* sink) {
    records.clear();
    std::vector<AcmDriverInfo> drivers;
    if (!enumAcmDrivers(drivers, includeDisabled, sink)) return false;
    for (const AcmDriverInfo& info : drivers) {
        AcmDriverRecord record;
        record.info = info;
        void* driver = nullptr;
        // A driver that cannot be opened still gets its record, only without tags.
        if (openAcmDriver(&driver, info.id, sink) && driver) {
            for (u32 t = 0; t < info.formatTags; ++t) {
                ACMFORMATTAGDETAILSA tag;
                // Failing indexes are skipped, so a position in the record's tags or formats need
                // not equal the driver's own index.
                if (!getDriverFormatTagDetails(driver, t, &tag, sink)) continue;
                AcmFormatTagRecord tagRecord;
                tagRecord.tag = tag.dwFormatTag;
                tagRecord.name = tag.szFormatTag;
                for (u32 f = 0; f < tag.cStandardFormats; ++f) {
                    ACMFORMATDETAILSA details;
                    AcmFormatBytes format;
                    if (!getAcmFormatDetails(driver, tag.dwFormatTag, f, &details, &format, sink)) continue;
                    tagRecord.formats.push_back(format);
                    tagRecord.formatNames.push_back(details.szFormat);
                }
                record.tags.push_back(tagRecord);
            }
            closeAcmDriver(driver, sink);
        }
        records.push_back(record);
    }
    return true;
}

bool acmFormatTagName(void* driver, u32 tag, std::string& name) {
    name.clear();
    ACMFORMATTAGDETAILSA details;
    memset(&details, 0, sizeof details);
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    // A tag the driver does not know is an ordinary answer here, so there is no sink;
    // findAcmConversion uses it to pass over drivers.
    if (acmFormatTagDetailsA(driverOf(driver), &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR)
        return false;
    details.szFormatTag[sizeof details.szFormatTag - 1] = 0;
    name = details.szFormatTag;
    return true;
}

bool acmFormatText(const WAVEFORMATEX* format, std::string& out) {
    out.clear();
    if (!format) return false;
    std::string tag;
    if (!acmFormatTagName(nullptr, format->wFormatTag, tag)) return false;
    // The details structure needs a writable format, so the call works on a copy and the caller's
    // stays untouched.
    AcmFormatBytes copy = copyAcmFormat(format);
    ACMFORMATDETAILSA details;
    memset(&details, 0, sizeof details);
    details.cbStruct = sizeof details;
    details.dwFormatTag = format->wFormatTag;
    details.pwfx = mutableFormat(copy);
    details.cbwfx = (DWORD)copy.size();
    if (acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) != MMSYSERR_NOERROR) return false;
    details.szFormat[sizeof details.szFormat - 1] = 0;
    out = tag + ", " + details.szFormat;
    return true;
}
