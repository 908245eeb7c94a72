/*
 * Turns an error code of the sound functions into a sentence and hands it to an error handler.
 * reportMmError builds the message, with optional leading words, and mmErrorText supplies the
 * code's part from a table that leads from codes to the slots of kxmmTexts.
 */
#include "mm/mm_error.h"

#include "mm/mm_texts.h"

namespace {
struct MmErrorRow {
    u32 code;
    // The slot's address is kept, not the text, so a lookup uses whatever text kxmmTexts holds at
    // that moment.
    const char** slot;  // null ends the table
};

// The rows are searched from the top and need no order, only distinct codes. The last row is
// recognised by its null slot before its code is compared, so code 0 gets the unknown-code text.
const MmErrorRow mmErrorTable[] = {
    {1, &kxmmTexts[(u32)MmText::MmErrUnspecified]},
    {2, &kxmmTexts[(u32)MmText::MmErrBadDeviceId]},
    {3, &kxmmTexts[(u32)MmText::MmErrNotEnabled]},
    {4, &kxmmTexts[(u32)MmText::MmErrAllocated]},
    {5, &kxmmTexts[(u32)MmText::MmErrInvalidHandle]},
    {6, &kxmmTexts[(u32)MmText::MmErrNoDriver]},
    {7, &kxmmTexts[(u32)MmText::MmErrNoMemory]},
    {8, &kxmmTexts[(u32)MmText::MmErrNotSupported]},
    {9, &kxmmTexts[(u32)MmText::MmErrBadErrorNumber]},
    {10, &kxmmTexts[(u32)MmText::MmErrInvalidFlag]},
    {11, &kxmmTexts[(u32)MmText::MmErrInvalidParameter]},
    {12, &kxmmTexts[(u32)MmText::MmErrHandleBusy]},
    {13, &kxmmTexts[(u32)MmText::MmErrInvalidAlias]},
    {14, &kxmmTexts[(u32)MmText::MmErrBadDatabase]},
    {15, &kxmmTexts[(u32)MmText::MmErrKeyNotFound]},
    {16, &kxmmTexts[(u32)MmText::MmErrReadError]},
    {17, &kxmmTexts[(u32)MmText::MmErrWriteError]},
    {18, &kxmmTexts[(u32)MmText::MmErrDeleteError]},
    {19, &kxmmTexts[(u32)MmText::MmErrValueNotFound]},
    {20, &kxmmTexts[(u32)MmText::MmErrNoDriverCallback]},
    {513, &kxmmTexts[(u32)MmText::AcmErrBusy]},
    {515, &kxmmTexts[(u32)MmText::AcmErrCanceled]},
    {512, &kxmmTexts[(u32)MmText::AcmErrNotPossible]},
    {514, &kxmmTexts[(u32)MmText::AcmErrUnprepared]},
    {32, &kxmmTexts[(u32)MmText::WaveErrBadFormat]},
    {33, &kxmmTexts[(u32)MmText::WaveErrStillPlaying]},
    {35, &kxmmTexts[(u32)MmText::WaveErrSync]},
    {34, &kxmmTexts[(u32)MmText::WaveErrUnprepared]},
    {1024, &kxmmTexts[(u32)MmText::MixErrInvalidLine]},
    {1025, &kxmmTexts[(u32)MmText::MixErrInvalidControl]},
    {1026, &kxmmTexts[(u32)MmText::MixErrInvalidValue]},
    {mmErrorCodecFailed, &kxmmTexts[(u32)MmText::MmErrCodecFailed]},
    {mmErrorInternal, &kxmmTexts[(u32)MmText::MmErrInternal]},
    {0, nullptr},
};
// A new row needs this number raised with it.
static_assert(sizeof mmErrorTable / sizeof mmErrorTable[0] == 34, "33 codes and the end of the table");
}  // namespace

void mmErrorText(GString& text, u32 code) {
    for (const MmErrorRow* row = mmErrorTable; row->slot; ++row) {
        if (row->code != code) continue;
        const char* found = *row->slot;
        // A null text falls through to the unknown-code wording, while an empty one returns below
        // with nothing appended.
        if (!found) break;
        if (*found) {
            stringAppend(text, found);
            stringEndSentence(text);
        }
        return;
    }
    stringAppendFormat(text, mmText(MmText::MmErrUnknown), (int)code);
}

bool reportMmError(ErrorHandler* sink, u32 code, const char* before) {
    if (!sink) return false;
    GString text;
    // With `before` as "Cannot play", the message is that sentence, a line break and then the
    // code's text.
    if (before && *before) {
        stringAppend(text, before);
        stringEndSentence(text);
        stringAppendChar(text, '\n');
    }
    mmErrorText(text, code);
    return sink->report(text.c_str(), (int)code);
}
