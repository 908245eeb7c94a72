/*
 * Writes WAVE files out of the open document: one of its sounds, all of them into a folder, or the
 * document decoded. The work goes in three stages that pass their data on through the processor.
 * prepareFileRow checks the page and settles the target, leaving it in workBuffer and a size in
 * rangeLength; performFileRow picks the writer by p->actionId; reportFileRow shows the count of a
 * split or opens the new file. The second stage relies on fields that the first has filled only
 * when it answered 1.
 */
#include "editor/file_rows.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/app_settings.h"
#include "app/program_file_dialogs.h"
#include "app/program_texts.h"
#include "app/work_folder.h"
#include "core/error.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/progress.h"
#include "editor/editor_file_commands.h"
#include "editor/editor_window.h"
#include "editor/sound_blocks.h"
#include "engine/processor.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/frame/stream_loan.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/menus/action_table.h"
#include "mm/acm_drivers.h"
#include "mm/codec_plugin.h"
#include "mm/format_validation.h"
#include "mm/sound_file.h"

// While this is null performFileRow answers false for the decompress rows. A stream of -1 stands
// for no particular stream.
bool (*decompressHook)(GWindow* owner, const char* source, i32 stream, SoundDecoder decoder, const char* target,
                       JobProgress* progress) = nullptr;

namespace {

enum : u32 { Extract = EditorExtract, ExtractAuto = EditorExtractAuto, Decompress = EditorDecompress,
             DecompressAuto = EditorDecompressAuto };

// The split row's id is looked up by name, once, on first use; being no constant it cannot be a
// case label, so the rows are told apart by comparisons.
u32 splitId() {
    static const u32 id = (u32)actionIdByName("SPLIT_FILE");
    return id;
}

void message(EditorWindow* e, const MessageBoxDescription* kind, RavoText id, const char* a = "") {
    GString text;
    stringFormat(text, ravoText(id), a);
    showMessageBox(kind, e->window, text.c_str());
}

// An empty folder stays empty: a separator alone would name the root of the current drive.
void withSeparator(GString& folder) {
    if (!folder.empty() && folder.last() != '\\' && folder.last() != '/') stringAppendChar(folder, '\\');
}

// The document's bare name, its extension cut.
GString stemOf(const char* document) {
    GString name(pathNamePart(document ? document : "", document ? (u32)std::strlen(document) : 0));
    pathRemoveExtension(name);
    return name;
}

GString folderOf(const char* path) {
    GString folder(path ? path : "");
    if (!pathRemoveLastComponent(folder)) stringClear(folder);
    return folder;
}

// Compares the full paths without regard to case, so a relative name and its absolute form match.
// GetFullPathNameA gives 0 on failure and the needed size when the buffer is too small; in both
// cases the names are compared as given.
bool samePath(const char* a, const char* b) {
    char fa[MAX_PATH * 2], fb[MAX_PATH * 2];
    const DWORD na = GetFullPathNameA(a, sizeof fa, fa, nullptr), nb = GetFullPathNameA(b, sizeof fb, fb, nullptr);
    if (!na || !nb || na >= sizeof fa || nb >= sizeof fb) return _stricmp(a, b) == 0;
    return _stricmp(fa, fb) == 0;
}

GString proposedTarget(EditorWindow* e, const char* folder, const char* document, bool extract) {
    if (!extract) return decompressTargetPath(folder, document);
    // A currentBlock of -1 proposes the first block's name; an index past the names gives an empty
    // one, which extractTargetPath replaces.
    const i32 at = std::max(e->currentBlock, 0);
    return extractTargetPath(folder, document, at < (i32)e->blockNames.size() ? e->blockNames[at].c_str() : "");
}

// Neither the document's own file nor one another page holds: either would be written under a
// reader.
bool targetFree(EditorWindow* e, const char* target, const char* document) {
    if (samePath(target, document)) {
        message(e, &mbError, RavoText::FileRowOwnFile, target);
        return false;
    }
    if (findWindowForFile(TypeEditorWindow, target) || OpenFileRegistry::recordOf(target)) {
        message(e, &mbError, RavoText::EditorFileHeld, target);
        return false;
    }
    return true;
}

// An existing target is replaced after a yes while the switch is on.
bool replaceAsked(EditorWindow* e, const char* target, u8 warning) {
    if (!warning || !pathExists(target)) return true;
    GString text;
    stringFormat(text, ravoText(RavoText::FileOverwrite), target);
    return showMessageBox(&mbKeepQuestion, e->window, text.c_str()) == 6;
}

// The target of an automatic row: in the work folder, asked about when it exists and the switch
// is on.
bool autoTarget(EditorWindow* e, GString& target, u8 warning, const char* document, bool extract) {
    GString folder;
    loadWorkDirectory(folder);
    expandPathMacros(folder);
    normalizePath(folder);
    target = proposedTarget(e, folder.c_str(), document, extract);
    // Checked before the overwrite question, so that nobody is asked about a file that would be
    // refused anyway.
    if (!targetFree(e, target.c_str(), document)) return false;
    return replaceAsked(e, target.c_str(), warning);
}

// The target chosen in the Editor's save dialog, proposed in its folder, with a check box for the
// switch; a file is replaced after a question only while the switch is on.
bool chosenTarget(EditorWindow* e, GString& target, u8& warning, const char* document, bool extract) {
    GFileDialog* dialog = e->saveDialog;
    if (!dialog) return false;
    GString folder(dialog->folderText);
    if (folder.empty()) folder = folderOf(document);
    target = proposedTarget(e, folder.c_str(), document, extract);
    dialog->setPath(target.c_str());
    // The dialog lives on in the page, so what is changed here is put back before the function
    // returns, also after a cancel. Its own overwrite prompt is set aside because replaceAsked
    // asks afterwards.
    const u32 keep = dialog->noOverwritePrompt;
    dialog->noOverwritePrompt = 2;
    dialog->checkText = ravoText(extract ? RavoText::OptionsExtractOverwrite : RavoText::OptionsConvertOverwrite);
    // The check box works on the very setting the caller passed, so the replaceAsked below already
    // follows the new choice and the setting keeps it.
    dialog->checkValue = &warning;
    const bool chosen = runFileDialog(dialog, e->historyKind(), e->window, FileSave);
    dialog->noOverwritePrompt = keep;
    dialog->checkText = nullptr;
    dialog->checkValue = nullptr;
    if (!chosen) return false;
    dialog->chosenPath(0, target);
    return targetFree(e, target.c_str(), document) && replaceAsked(e, target.c_str(), warning);
}

i32 prepareExtract(EditorWindow* e, u32 id, SoundBlockProcessor* p, const char* document) {
    if (e->blockNames.size() <= 1) {
        message(e, &mbError, RavoText::FileRowOneSound);
        return 0;
    }
    u8& warning = appSettings.Editor.extractOverwriteWarning;
    GString target;
    if (!(id == ExtractAuto ? autoTarget(e, target, warning, document, true)
                            : chosenTarget(e, target, warning, document, true)))
        return 0;
    p->workBuffer = target;
    p->rangeLength = std::max<u64>(e->dataLength, 1);
    return 1;
}

// Why the sound decodes through no codec: the block check's cause with the file, when the check
// refuses the format before any codec is asked; else that no codec takes the format.
void refuseDecompress(EditorWindow* e, const char* document) {
    const FormatProblem problem = checkCodecBlockSizes(asFormat(e->shownFormat), WideByteRate::refused);
    if (!problem) {
        message(e, &mbError, RavoText::FileRowNothingToDecode, document);
        return;
    }
    GString cause, text;
    formatProblemText(cause, problem);
    errorText(text, cause.c_str(), nullptr, document, 0);
    showMessageBox(&mbError, e->window, text.c_str());
}

i32 prepareDecompress(EditorWindow* e, u32 id, SoundBlockProcessor* p, const char* document) {
    // Samples in a single block need no decoding. A document with several blocks goes on even when
    // its samples are present.
    if (e->samplesPresent && e->blockNames.size() <= 1) {
        message(e, &mbError, RavoText::FileRowPlain);
        return 0;
    }
    i32 stream = -1;
    // Only a block file with more than one block names a stream; otherwise -1 goes along.
    if (e->fileKind == kBlockFileKind && e->blockNames.size() > 1) stream = e->currentBlock;
    // Settled before the target, so no save dialog opens for a format that nothing decodes.
    const SoundDecoder decoder = soundDecoderOf(e);
    if (decoder == SoundDecoder::None) {
        refuseDecompress(e, document);
        return 0;
    }
    u8& warning = appSettings.Editor.convertOverwriteWarning;
    GString target;
    if (!(id == DecompressAuto ? autoTarget(e, target, warning, document, false)
                               : chosenTarget(e, target, warning, document, false)))
        return 0;
    p->workBuffer = target;
    // A stream of -1 is stored as 0xFFFFFFFF, and the cast to i32 in performFileRow turns it back
    // into -1.
    p->paramInt = (u32)stream;
    p->paramInt2 = (u32)decoder;
    const i64 size = fileSizeByName(document);
    p->rangeLength = size > 0 ? (u64)size : 1;
    return 1;
}

i32 prepareSplit(EditorWindow* e, SoundBlockProcessor* p, const char* document) {
    if (e->blockNames.size() <= 1) {
        message(e, &mbError, RavoText::FileRowOneSound);
        return -1;
    }
    GFileDialog* dialog = &generalFileDialog;
    GString proposed(document);
    pathRemoveExtension(proposed);
    dialog->setPath(proposed.c_str());
    // This dialog is a shared object, so its title pointer is put back whether or not a folder was
    // chosen.
    const char* title = dialog->ofn.lpstrTitle;
    dialog->ofn.lpstrTitle = ravoText(RavoText::FileSplitTitle);
    const bool chosen = runFileDialog(dialog, 0, e->window, FolderCreate);
    dialog->ofn.lpstrTitle = title;
    if (!chosen) return 0;
    // For a split workBuffer names a folder, not a file, which is how writeBlocks reads it when
    // all is set.
    p->workBuffer = dialog->folderText;
    const i64 size = fileSizeByName(document);
    p->rangeLength = size > 0 ? (u64)size : 1;
    return 1;
}

// The sound's own bytes: of an own form its data, not the form.
StreamBytes streamBytesOf(const SoundCandidate& c) { return {c.dataOffset, c.parts.dataSize}; }

// Reads the layout afresh from the lent file, so the block index is checked against what the file
// holds now. With all false one block goes to the file in workBuffer; otherwise each candidate
// gets its own file in that folder, which is created if needed. The first failure ends the loop
// and leaves the parts already written in place.
bool writeBlocks(EditorWindow* e, SoundBlockProcessor* p, bool all) {
    WindowErrorHandler handler(e->window, 2);
    // The document's file is lent to the job while the blocks are written.
    GFile file(&handler);
    StreamLoan source(file, &e->fileHolder, FileFlag::Read | RegistryMode::OthersWait);
    if (!source.lent()) return false;
    SoundFileLayout layout;
    std::vector<SoundCandidate> candidates;
    if (!readSoundFileLayout(source.file, &layout)) return false;
    collectSoundCandidates(layout, candidates);
    // The bytes a block took are what the page read of its file, judged before the block is kept.
    auto stillRead = [&](u64 from, u64 to) { return e->store.sourceStillRead(from, to, &handler); };
    if (!all) {
        const i32 at = e->currentBlock;
        if (at < 0 || at >= (i32)candidates.size()) return false;
        const SoundCandidate& c = candidates[at];
        return writeBlockAsWave(c.form, c.parts.format, streamBytesOf(c), &source.file, p->workBuffer.c_str(),
                                p->progress, &handler, stillRead);
    }
    const char* folder = p->workBuffer.c_str();
    if (!pathIsDirectory(folder) && !createDirectory(folder, &handler)) return false;
    u32 written = 0;
    for (const SoundCandidate& c : candidates) {
        GString part = splitPartPath(folder, c.name.c_str(), written);
        // A true answer from report ends the split. Progress is told here by where each form
        // starts, so the block writer gets nullptr and does not report as well.
        if (p->progress && p->progress->report(c.form->start, nullptr)) return false;
        if (!writeBlockAsWave(c.form, c.parts.format, streamBytesOf(c), &source.file, part.c_str(), nullptr,
                              &handler, stillRead))
            return false;
        // Raised only after the block is written, so it counts finished parts, and reportFileRow
        // shows it. The part's path was made with the count before it, starting from 0.
        p->paramInt = ++written;
    }
    return true;
}

}  // namespace

i32 (*codecStreamCount)(const char* path) = codecParsedStreams;

GString extractTargetPath(const char* folder, const char* document, const char* streamName) {
    GString out(folder ? folder : "");
    withSeparator(out);
    stringAppend(out, stemOf(document).c_str());
    stringAppendChar(out, '.');
    const GString name = safePartName(streamName);
    // Tested after safePartName, so a name which that call reduces to nothing is covered as well
    // as an empty one.
    stringAppend(out, name.empty() ? "unnamed" : name.c_str());
    pathSetExtension(out, "wav");
    return out;
}

GString decompressTargetPath(const char* folder, const char* document) {
    GString out(folder ? folder : "");
    withSeparator(out);
    const char* name = pathNamePart(document ? document : "", document ? (u32)std::strlen(document) : 0);
    // A .wav document gets another ending, since in its own folder the plain one would name the
    // document itself, which targetFree refuses.
    const bool wave = _stricmp(pathExtensionPtr(name), "wav") == 0;
    stringAppend(out, stemOf(document).c_str());
    pathSetExtension(out, wave ? "-.wav" : "wav");
    return out;
}

SoundDecoder soundDecoderOf(EditorWindow* e) {
    const char* document = e->documentPath();
    if (!e->hasDocument || !document) return SoundDecoder::None;
    // The codec library comes first: a block file goes to it without a count of streams, another
    // file when at least one is found. Only then is a system decoder sought, and the conversion
    // found is dropped because only its existence matters here.
    if (e->fileKind == kBlockFileKind || codecStreamCount(document) > 0) return SoundDecoder::CodecLibrary;
    AcmConversion decoder;
    const WAVEFORMATEX* format = asFormat(e->shownFormat);
    return format && findPcmDecoder(format, &decoder, nullptr) ? SoundDecoder::SystemCodec : SoundDecoder::None;
}

bool isFileRow(u32 id) {
    return id == Extract || id == ExtractAuto || id == Decompress || id == DecompressAuto || id == splitId();
}

// Expects an id that isFileRow accepts, since whatever is left after the two tests is taken for
// the split.
i32 prepareFileRow(EditorWindow* e, u32 id, SoundBlockProcessor* p) {
    const char* document = e->documentPath();
    if (!document) return 0;
    // A copy, so the path stays valid through the dialogs that the rows run.
    const GString path(document);
    if (id == Extract || id == ExtractAuto) return prepareExtract(e, id, p, path.c_str());
    if (id == Decompress || id == DecompressAuto) return prepareDecompress(e, id, p, path.c_str());
    return prepareSplit(e, p, path.c_str());
}

bool performFileRow(EditorWindow* e, SoundBlockProcessor* p) {
    const u32 id = p->actionId;
    if (id == Extract || id == ExtractAuto) return writeBlocks(e, p, false);
    if (id == splitId()) return writeBlocks(e, p, true);
    if (id == Decompress || id == DecompressAuto) {
        const char* document = e->documentPath();
        if (!decompressHook || !document) return false;
        // The decoders read the file by its name: it must still be the file the page holds, as the page
        // read it, before and after; a decoded file of another program's bytes is not kept.
        const GString source(document);
        WindowErrorHandler handler(e->window, 2);
        auto held = [&] {
            return e->store.isSourceFile(source.c_str()) && e->store.sourceStillRead(0, ~0ull, &handler);
        };
        if (!held()) return false;
        const bool done = decompressHook(e->window, source.c_str(), (i32)p->paramInt, (SoundDecoder)p->paramInt2,
                                         p->workBuffer.c_str(), p->progress);
        // A failed decode is returned as it is. After a good one the source is checked again, and
        // if it no longer holds, the written target is deleted and the row fails.
        if (!done || held()) return done;
        DeleteFileA(p->workBuffer.c_str());
        return false;
    }
    return false;
}

void reportFileRow(EditorWindow* e, SoundBlockProcessor* p) {
    if (p->actionId == splitId()) {
        GString text;
        stringFormat(text, ravoText(RavoText::FileSplitDone), p->paramInt);
        showMessageBox(&mbInformation, e->window, text.c_str());
        return;
    }
    // The written file opens in the page.
    if (!p->workBuffer.empty()) e->queueCommand(EditorOpenPath, p->workBuffer.c_str());
}
