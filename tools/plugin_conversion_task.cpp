/*
 * Has the codec library convert into a temporary file and lets that file take the target's place
 * only after the outcome, a possible stop and the output's size have been checked. The
 * constructors differ in what they hand to the library: two format names, or a stream index in the
 * first option. Each failure inside the conversion leaves run as an exception, after the temporary
 * file has been removed.
 */
#include "tools/plugin_conversion_task.h"

#include <cstring>

#include "core/exceptions.h"
#include "core/paths.h"
#include "core/progress.h"
#include "gui/kernel/message_box.h"
#include "mm/codec_plugin.h"
#include "mm/mm_texts.h"
#include "tools/codec_calls.h"

CodecConvertEntry codecConvertFile = nullptr;

PluginConversionTask::PluginConversionTask(const char* source, const char* target, const char* from, const char* to)
    : ConversionTask(source, target) {
    stringAssignText(sourceFormat, from ? from : "");
    stringAssignText(targetFormat, to ? to : "");
}

PluginConversionTask::PluginConversionTask(const char* source, i32 streamIndex, const char* target)
    : ConversionTask(source, target) {
    // The stream travels as the first option; the library picks the formats.
    options[0] = streamIndex;
}

void PluginConversionTask::run(GWindow* owner, JobProgress* progress) {
    window = owner;
    errors.window = owner;
    GString folder(targetName.c_str());
    // When no folder can be split off, the folder is emptied so that the target's file name is not
    // used as one.
    if (!pathRemoveLastComponent(folder)) stringClear(folder);
    tempConvertName(folder.c_str(), temporaryName);
    const char* extension = pathExtension(targetName);
    if (*extension) {
        stringAppend(temporaryName, ".");
        stringAppend(temporaryName, extension);
    }
    // Run alone, not by the batch runner, the task measures its source for the progress itself.
    if (!sourceSize) {
        const i64 size = fileSizeByName(sourceName.c_str());
        sourceSize = size > 0 ? (u64)size : 0;
    }
    try {
        // A true answer from report is a request to stop, honoured before the library is called.
        if (progress && progress->report(0, nullptr)) throw GException();
        CodecSourceDescriptor source{sourceName.c_str(), sourceFormat.c_str()};
        CodecTargetDescriptor target{temporaryName.c_str(), targetFormat.c_str()};
        memcpy(target.options, options, sizeof options);
        target.converter = converter;
        GString message;
        CodecConvertEntry entry = codecConvertFile ? codecConvertFile : codecPlugin().convert;
        CodecOutcome outcome = runCodecConvert(entry, source, target, sourceSize, progress, message);
        if (outcome == CodecOutcome::Busy) fail(message.c_str());
        if (outcome == CodecOutcome::FailedWithText) {
            // The library knows the target only by its temporary name.
            stringReplaceAll(message, temporaryName.c_str(), targetName.c_str());
            GString text;
            stringFormat(text, mmText(MmText::ConvertFailed), message.c_str());
            fail(text.c_str());
        }
        if (outcome == CodecOutcome::Failed) throw GException();
        // After a stop nothing the library answers makes its output the target.
        if (progress && progress->isCancelled()) throw GException();
        // Done: only real output replaces the target.
        if (fileSizeByName(temporaryName.c_str()) <= 0) {
            // An empty output counts as a failure even though the library reported success, so an
            // existing target is not replaced by nothing.
            GString text;
            stringFormat(text, mmText(MmText::ConvertFailed), mmText(MmText::ConvertNoOutput));
            fail(text.c_str());
        }
        endSource();
        // The open target is closed and its record renamed to the temporary file before
        // commitTarget, so that the commit acts on the library's output.
        fileCloseQuietly(targetFile);
        assignHeapText(&targetFile.name, temporaryName.c_str());
        targetFile.flags = 0;
        commitTarget();
    } catch (...) {
        // A failed commit ends here too; the file is deleted first, then the same exception goes
        // on to the caller.
        if (pathExists(temporaryName.c_str())) deleteFile(temporaryName.c_str());
        throw;
    }
}
