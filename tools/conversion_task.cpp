/*
 * Turns source files into target files, one task at a time or as a batch. The batch first
 * completes the target names, refuses names that clash, sizes the sources and asks about
 * overwriting; no target is opened before all of that has passed. Each task then runs between
 * openSource and endSource, with its target opened in replace mode. The runner only closes the
 * target, so putting complete output in place through commitTarget is up to the task's own run.
 * Refusals before the first task make the batch answer false, while a failing task throws.
 */
#include "tools/conversion_task.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/exceptions.h"
#include "core/paths.h"
#include "core/progress.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/gui_texts.h"
#include "mm/mm_texts.h"
#include "tools/dls_blocks.h"
#include "tools/file_structure.h"
#include "tools/instrument_blocks.h"

// A null name is taken as an empty one. The source file and the registry holder report straight to
// errors; the target file goes through targetErrors, which changes the name in the text first.
ConversionTask::ConversionTask(const char* source, const char* target) : errors(nullptr, 2), holder() {
    stringAssignText(sourceName, source ? source : "");
    stringAssignText(targetName, target ? target : "");
    sourceFile.handler = &errors;
    targetFile.handler = &targetErrors;
    holder.handler = &errors;
}

ConversionTask::~ConversionTask() {
    endSource();
    fileCloseQuietly(targetFile);
}

// May be called again while the source is open. The holder is attached only when it has no record
// yet, and is detached again when the reopening fails, so that a false answer leaves nothing
// registered.
bool ConversionTask::openSource() {
    if (sourceFile.isOpen()) return true;
    if (!holder.record && !OpenFileRegistry::attach(sourceName.c_str(), &holder)) return false;
    if (OpenFileRegistry::reopen(sourceFile, &holder, 0)) return true;
    OpenFileRegistry::detach(&holder);
    return false;
}

void ConversionTask::endSource() {
    if (sourceFile.isOpen()) {
        // The flag tells how the file was opened: one lent by the registry is handed back to it,
        // one opened directly is closed. This comes before the holder is detached, the reverse of
        // the order in openSource.
        if (sourceFile.flags & RegistryMode::Held) OpenFileRegistry::endReopen(sourceFile);
        else fileCloseQuietly(sourceFile);
    }
    OpenFileRegistry::detach(&holder);
}

bool ConversionTask::TargetErrors::report(const char* text, int code) {
    GString named(text);
    stringReplaceAll(named, task->targetFile.name, task->targetName.c_str());
    return task->errors.report(named.c_str(), code);
}

void ConversionTask::fail(const char* text) {
    showMessageBox(&mbError, window, text);
    throw GException();
}

void ConversionTask::failOnProblem(const FormatProblem& problem) {
    if (!problem) return;
    GString text;
    formatProblemText(text, problem);
    reportFileError(sourceFile, text.c_str(), nullptr, 0);
    throw GException();
}

void ConversionTask::commitTarget() {
    // The completion of every file written over another: the replacement waits for the whole file.
    if (!fileCommit(targetFile, targetName.c_str())) throw GException();
}

// ---- the batch ----

namespace {
GString formatted(MmText text, const char* argument) {
    GString out;
    stringFormat(out, mmText(text), argument);
    return out;
}

bool caseFreeEqual(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// What two names of one file share: the file's identity when it exists, else its normalised name
// in upper case.
std::string fileKey(const char* name) {
    FileInfo info;
    if (fileInfo(name, &info)) {
        // A "|" cannot occur in a Windows file name, so an identity key never equals a key made
        // from a path. The text is 25 characters and its end mark, which fits the 32 bytes.
        char key[32];
        snprintf(key, sizeof key, "|%08X%08X%08X", (unsigned)info.volumeSerial, (unsigned)info.indexHigh,
                 (unsigned)info.indexLow);
        return key;
    }
    GString path;
    stringAssignText(path, name);
    normalizePath(path);
    std::string key = path.c_str();
    if (!key.empty()) CharUpperBuffA(&key[0], (DWORD)key.size());
    return key;
}

// The refusal when two tasks would write one file, or a task would write over a source of the
// batch; empty when there is none.
GString sharedTargetText(const std::vector<ConversionTask*>& tasks) {
    // All sources are entered before the first target is looked at, so that a target also clashes
    // with the source of a later task.
    std::map<std::string, const ConversionTask*> sources, targets;
    for (const ConversionTask* t : tasks) sources.emplace(fileKey(t->sourceName.c_str()), t);
    GString text;
    for (const ConversionTask* t : tasks) {
        if (t->targetName.empty()) continue;
        const std::string key = fileKey(t->targetName.c_str());
        // emplace keeps the earlier entry. With a.wav and b.wav both going to out.mp3, the second
        // call fails and made.first leads to the task of a.wav, so the text can name both sources.
        auto made = targets.emplace(key, t);
        if (!made.second) {
            stringFormat(text, mmText(MmText::ConvertSharedTarget), made.first->second->sourceName.c_str(),
                         t->sourceName.c_str(), t->targetName.c_str());
            break;
        }
        if (sources.count(key)) {
            stringFormat(text, mmText(MmText::ConvertTargetIsOtherSource), t->targetName.c_str());
            break;
        }
    }
    return text;
}

// The overwrite question for task i of n; the id of the answer.
i32 askOverwrite(GWindow* window, const char* target, u32 i, u32 n) {
    static const char* const captions[] = {"Skip", "Skip all", "Overwrite", "Overwrite all"};
    static const MmText slots[] = {MmText::ConvertSkip, MmText::ConvertSkipAll, MmText::ConvertOverwrite,
                                   MmText::ConvertOverwriteAll};
    // The buttons take the addresses of these entries, not the texts, so the array has to outlive
    // the filling of the buttons.
    static const char* slotTexts[4];
    for (u32 k = 0; k < 4; ++k) slotTexts[k] = mmText(slots[k]);
    const bool last = i + 1 == n;
    MessageBoxButton buttons[5];
    u32 count = 0;
    // A single task gets Overwrite and Cancel; the first of three gets all five buttons; the last
    // of three gets Skip, Overwrite and Cancel, as an answer for the rest would have nothing left
    // to apply to.
    if (n > 1) buttons[count++] = {captions[0], (u32)overwriteSkip, &slotTexts[0]};
    if (!last) buttons[count++] = {captions[1], (u32)overwriteSkipAll, &slotTexts[1]};
    buttons[count++] = {captions[2], (u32)overwriteOnce, &slotTexts[2]};
    if (!last) buttons[count++] = {captions[3], (u32)overwriteAll, &slotTexts[3]};
    buttons[count++] = {"Cancel", (u32)overwriteCancel, &kxguiTexts[(u32)GuiText::ButtonCancel]};
    MessageBoxDescription box = mbWarning;
    box.buttons = buttons;
    box.count = count;
    // Enter keeps the file: Skip where there is one, else Cancel.
    box.defaultButton = n > 1 ? overwriteSkip : overwriteCancel;
    GString text = formatted(MmText::ConvertTargetExists, target);
    return showMessageBox(&box, window, text.c_str());
}
}  // namespace

bool sameFile(const char* a, const char* b) {
    FileInfo x, y;
    if (fileInfo(a, &x) && fileInfo(b, &y))
        return ::sameFile(x, y);
    GString p, q;
    stringAssignText(p, a);
    stringAssignText(q, b);
    normalizePath(p);
    normalizePath(q);
    return caseFreeEqual(p.c_str(), q.c_str());
}

void runConversionTask(ConversionTask& t, GWindow* window, JobProgress* progress) {
    t.window = window;
    t.errors.window = window;
    if (!t.openSource()) throw GException();
    if (!fileOpen(t.targetFile, t.targetName.c_str(), FileMode::WriteReplace)) {
        // The try block below is not entered yet, so the source has to be given back here.
        t.endSource();
        throw GException();
    }
    try {
        t.run(window, progress);
    } catch (...) {
        fileCloseQuietly(t.targetFile);
        t.endSource();
        throw;
    }
    fileCloseQuietly(t.targetFile);
    t.endSource();
}

bool runConversionBatch(ConversionList& list, GWindow* window, JobProgress* progress, bool ask) {
    std::vector<ConversionTask*>& tasks = list.tasks;
    const u32 n = (u32)tasks.size();
    if (progress && progress->report(0, mmText(MmText::ConvertPreparing))) return false;
    // The names are completed before any check, since the comparisons below and the tasks
    // themselves work with the final target.
    for (ConversionTask* t : tasks) {
        GString target;
        makeLongFileName(target, t->sourceName.c_str(), t->targetName.c_str());
        stringAssignText(t->targetName, target.c_str());
    }
    for (ConversionTask* t : tasks) {
        if (!sameFile(t->sourceName.c_str(), t->targetName.c_str())) continue;
        GString text = formatted(MmText::ConvertSameFile, t->targetName.c_str());
        showMessageBox(&mbError, window, text.c_str());
        return false;
    }
    GString shared = sharedTargetText(tasks);
    if (!shared.empty()) {
        showMessageBox(&mbError, window, shared.c_str());
        return false;
    }
    u64 total = 0;
    for (ConversionTask* t : tasks) {
        i64 size = fileSizeByName(t->sourceName.c_str());
        if (size < 0 || !pathIsFile(t->sourceName.c_str())) {
            GString text = formatted(MmText::ConvertUnreadableSource, t->sourceName.c_str());
            showMessageBox(&mbError, window, text.c_str());
            return false;
        }
        // Progress is counted in bytes of source, so the sum of these sizes is the length of the
        // whole job.
        t->sourceSize = (u64)size;
        t->selected = 1;
        total += t->sourceSize;
    }
    if (ask) {
        i32 standing = 0;  // overwriteAll or overwriteSkipAll once given
        for (u32 i = 0; i < n; ++i) {
            ConversionTask* t = tasks[i];
            // The check sees each target, also one that does not exist yet or that falls under a
            // standing answer.
            if (list.checkTarget && !list.checkTarget(window, t->targetName.c_str())) return false;
            if (t->targetName.empty() || !pathExists(t->targetName.c_str())) continue;
            i32 answer = standing ? standing : askOverwrite(window, t->targetName.c_str(), i, n);
            if (answer == overwriteAll || answer == overwriteSkipAll) standing = answer;
            if (answer == overwriteSkip || answer == overwriteSkipAll) {
                t->selected = 0;
                // The total covers only tasks that will run: of sources of 100, 200 and 300 bytes
                // with the second skipped, 400 remain, and before goes from 0 to 100 to 400.
                total -= t->sourceSize;
            } else if (answer != overwriteOnce && answer != overwriteAll) {
                return false;
            }
        }
    }
    if (progress) progress->setTotal(total);
    u64 before = 0;
    for (ConversionTask* t : tasks) {
        if (!t->selected) continue;
        // Cleared while the task runs and set again once it has returned, so that a task that was
        // stopped or threw does not read as done.
        t->selected = 0;
        if (progress) {
            progress->committed = before;
            GString text;
            stringFormat(text, "%s -> %s", t->sourceName.c_str(), t->targetName.c_str());
            if (progress->report(0, text.c_str())) return false;
        }
        runConversionTask(*t, window, progress);
        t->selected = 1;
        before += t->sourceSize;
    }
    if (!progress) return true;
    // The whole total is reported next, so the part of the finished tasks is taken out first. A
    // stop noticed at this last report still makes the answer false, although the tasks have run.
    progress->committed = 0;
    return !progress->report(total, nullptr);
}

// ---- streams ----

bool selectSoundStream(FileStructure* structure, GFile& sourceFile, SoundStreamInfo& stream) {
    const u32 kind = structure->fileKind;
    if (kind == ChunkId::Dls || kind == ChunkId::InstrumentForm) {
        MmText text = kind == ChunkId::Dls ? MmText::ConvertDlsFile : MmText::ConvertInstrumentFile;
        reportFileError(sourceFile, mmText(text), nullptr, 0);
        return false;
    }
    SoundStreamWalker walker(structure);
    if (!findFirstSoundStream(walker, stream)) {
        reportFileError(sourceFile, mmText(MmText::NoSoundStream), nullptr, 0);
        return false;
    }
    // The walker goes on from where the first stream was found, so one more step is enough to tell
    // a single stream from several. By then stream is already filled: callers must go by the
    // answer, not by its content.
    SoundStreamInfo second;
    if (walker.next(second)) {
        reportFileError(sourceFile, mmText(MmText::ConvertSeveralStreams), nullptr, 0);
        return false;
    }
    stream.fileName = sourceFile.name;
    return true;
}
