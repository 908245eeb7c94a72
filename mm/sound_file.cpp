#include "mm/sound_file.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <new>

#include "core/error.h"
#include "core/gfile.h"
#include "mm/ravo_file.h"
#include "mm/riff_block.h"
#include "mm/sound_store.h"

static_assert(soundFileWave == ChunkId::Wave && soundFileRavo == ChunkId::Ravo, "file kinds are root ids");

namespace {
void findWaveParts(RiffListBlock* root, SoundFileParts& parts, u64* dataOffset) {
    parts.rootFound = root->isWaveForm();
    if (!parts.rootFound) return;
    WaveDataBlock* data = waveDataBlock(root);
    // The format before the data, else the form's own "fmt " wherever it lies.
    WaveFormatBlock* format = data ? data->formatBlock() : nullptr;
    if (!format) format = dynamic_cast<WaveFormatBlock*>(root->findChild(ChunkId::Format));
    if (format && format->format()) {
        parts.formatFound = 1;
        parts.format = const_cast<WAVEFORMATEX*>(format->format());
    }
    if (data) {
        parts.dataFound = 1;
        parts.dataSize = data->contentSize();
        *dataOffset = data->start + 8;
    }
}

void findRavoParts(RavoFormBlock* root, SoundFileParts& parts, u64* dataOffset) {
    parts.rootFound = 1;
    if (RavoFormatBlock* format = root->formatBlock()) {
        parts.formatFound = format->format() != nullptr;
        parts.format = const_cast<WAVEFORMATEX*>(format->format());
    }
    if (RavoDataBlock* data = root->dataBlock()) {
        parts.dataFound = 1;
        parts.dataSize = data->size;
        *dataOffset = data->start;
    }
}

// A PCM sound of 8-bit samples keeps them as they are: its block says so (the stored block of a
// PCM sound is built for 16-bit samples).
void matchPcmSampleSize(SoundFormatBlock* block, const SoundFormat* format) {
    WAVEFORMATEX* w = block->format();
    if (w->wFormatTag != pcmFormatTag || format->encoding != encodingPcm8) return;
    w->wBitsPerSample = 8;
    w->nBlockAlign = w->nChannels;
    w->nAvgBytesPerSec = w->nBlockAlign * w->nSamplesPerSec;
}

// Whether a line after the text's first is the given one.
bool laterLineIs(const char* text, const GString& line) {
    for (const char* at = strchr(text, '\n'); at && !line.empty(); at = strchr(at + 1, '\n')) {
        const char* next = at + 1;
        if (strncmp(next, line.c_str(), line.length) == 0 && (next[line.length] == '\n' || !next[line.length]))
            return true;
    }
    return false;
}

// Holds the first failure of a save, which the save reports once: a failure of the sound's own file
// (it cannot be read) names that file; any other names the target, since the file that failed may
// be the save's temporary one.
class FirstSaveFailure : public ErrorHandler {
public:
    explicit FirstSaveFailure(const char* source) : source(source) {
        // The source's line as a composed text writes it.
        errorText(sourceLine, nullptr, nullptr, source, 0);
    }

    bool report(const char* text, int error) override {
        if (held) return false;
        held = true;
        // The first line is the message; the lines after it name the file.
        const char* end = strchr(text, '\n');
        stringAssign(message, text, end ? (u32)(end - text) : (u32)strlen(text));
        code = error;
        fromSource = laterLineIs(text, sourceLine);
        return false;
    }

    // The file to name beside the message.
    const char* fileAtFault(const char* target) const { return fromSource ? source.c_str() : target; }

    bool held = false;
    GString message;
    int code = 0;

private:
    GString source, sourceLine;
    bool fromSource = false;
};

// A block that is refused, or that a form cannot hold, is never written.
bool checkSavedBlock(u32 kind, const WAVEFORMATEX* stored, ErrorHandler* handler, GWindow* window) {
    if (kind == soundFileRavo && stored->wFormatTag != pcmFormatTag && stored->wFormatTag != ownFormatTag)
        return reportMessage(handler, mmText(MmText::RavoCannotHoldFormat), 0);
    // The block alone: the data's size limits are the reader's.
    FormatProblem problem = checkFormatBlock(stored, 0);
    showFormatProblem(problem, window);
    return !problem;
}

// The WAVE tree of the store's source file with the format and the data put in place of its own, so
// that every other chunk is copied from the source as it is; null when the source is no such file,
// or can no longer be read as it was opened. Read through the store's held handle.
RiffListBlock* keptWaveLayout(SoundStore* store, const WAVEFORMATEX* stored, u64 dataSize) {
    if (store->sourceName.empty() || store->sourceRewritten()) return nullptr;
    SoundFileLayout layout;
    if (!store->withSource(
            nullptr, [&](GFile& source) { return readSoundFileLayout(source, &layout); }, false,
            SoundStore::SourceSpan::OutsideSound) ||
        layout.kind != soundFileWave || !layout.parts.formatFound || !layout.parts.dataFound)
        return nullptr;
    RiffListBlock* root = static_cast<RiffListBlock*>(layout.root);
    WaveDataBlock* data = waveDataBlock(root);
    WaveFormatBlock* format = data ? data->formatBlock() : nullptr;
    if (!format || format->parent != root || data->parent != root || data->childCount()) return nullptr;
    layout.root = nullptr;
    copyFormatBlock(&format->block, stored);
    data->size = dataSize + data->headerLength();
    return root;
}

// Writes the tree into a new file put in place of the target; false (reported to the file's
// handler) when any step failed. Blocks kept from the store's source file copy their bytes from it,
// through the store's handle, which stays open: others may rename the file, so the new file takes
// the target's place also over the store's own source, and the caller re-bases the store on it.
bool writeSoundFile(BlockBase* root, bool keeps, const char* name, SoundStore* store, JobProgress* progress,
                    ErrorHandler* handler, bool* overSource) {
    GFile file(handler);
    if (!fileOpen(file, name, FileMode::WriteReplace)) return false;
    bool ok;
    try {
        StoreLock lock(*store, handler);
        if (!lock.held()) return commitSavedFile(file, name, false);
        // The kept chunks are read from the source as the write reaches them: the source stays the
        // write's (its other readers wait) until the tree is written.
        // The sound's bytes are copied through the watch; the other blocks' are checked once written.
        if (keeps)
            ok = store->withSource(
                handler, [&](GFile& source) { return root->write(&source, file, progress); }, false,
                SoundStore::SourceSpan::OutsideSound);
        else ok = root->write(nullptr, file, progress);
        lock.end();
    } catch (...) {
        commitSavedFile(file, name, false);
        throw;
    }
    *overSource = store->isSourceFile(name);
    return commitSavedFile(file, name, ok);
}
}  // namespace

void findSoundParts(BlockBase* form, SoundFileParts* parts, u64* dataOffset) {
    *parts = SoundFileParts{};
    *dataOffset = 0;
    if (RavoFormBlock* ravo = dynamic_cast<RavoFormBlock*>(form)) findRavoParts(ravo, *parts, dataOffset);
    else if (RiffListBlock* list = dynamic_cast<RiffListBlock*>(form)) findWaveParts(list, *parts, dataOffset);
}

void findStreamParts(const SoundStreamInfo& stream, SoundFileParts* parts, u64* dataOffset) {
    *parts = SoundFileParts{};
    parts->rootFound = parts->formatFound = parts->dataFound = 1;
    parts->format = const_cast<WAVEFORMATEX*>(stream.format);
    parts->dataSize = stream.dataSize;
    *dataOffset = stream.dataOffset;
}

BlockBase* (*readSoundStructure)(GFile& file, u32* kind, std::vector<SoundStreamInfo>& streams) = nullptr;

static bool readLayout(GFile& file, SoundFileLayout* layout) {
    u32 formId = 0;
    i64 size = fileSize(file);
    if (size < 0 || !fileRewind(file)) return false;
    if (size >= 4 && !fileRead(file, &formId, 4)) return false;
    if (formId == ChunkId::Riff) {
        RiffListBlock* root = readRiffFile(file, nullptr);
        layout->root = root;
        if (root) findSoundParts(root, &layout->parts, &layout->dataOffset);
        layout->kind = soundFileWave;
    } else if (formId == ChunkId::Ravo) {
        RavoFormBlock* root = new RavoFormBlock;
        layout->root = root;
        if (fileRewind(file) && root->read(nullptr, file, (u64)size))
            findSoundParts(root, &layout->parts, &layout->dataOffset);
        layout->kind = soundFileRavo;
    } else if (readSoundStructure) {
        layout->root = readSoundStructure(file, &layout->kind, layout->streams);
        if (layout->root && !layout->streams.empty())
            findStreamParts(layout->streams.front(), &layout->parts, &layout->dataOffset);
        else if (!file.failed())
            failBlockFile(file, MmText::WrongFileType);
    } else {
        failBlockFile(file, MmText::WrongFileType);
    }
    return layout->root && !file.failed();
}

bool readSoundFileLayout(GFile& file, SoundFileLayout* layout) {
    try {
        return readLayout(file, layout);
    } catch (const std::bad_alloc&) {
        layout->streams.clear();
        delete layout->root;
        layout->root = nullptr;
        return failBlockFile(file, MmText::FileTooLargeForMemory);
    }
}

bool openSoundFile(const char* name, SoundFormat* format, SoundStore* store, ErrorHandler* handler, GWindow* window) {
    GFile file(handler);
    if (!fileOpen(file, name, FileMode::Read)) return false;
    SoundFileLayout layout;
    if (!readSoundFileLayout(file, &layout)) return false;
    fileClose(file);
    if (!validateSoundBlock(&layout.parts, window, name)) return false;
    if (!format->assignFromWaveFormat(layout.parts.format, window)) return false;
    StoreSource source;
    source.dataOffset = layout.dataOffset;
    source.size = layout.parts.dataSize;
    source.frameSize = layout.parts.format ? layout.parts.format->nBlockAlign : 1;
    return store->open(name, source, handler);
}

bool saveSoundFile(const char* name, u32 kind, const SoundFormat* format, SoundStore* store, JobProgress* progress,
                   ErrorHandler* handler, GWindow* window, StoreSource* written) {
    SoundFormatBlock block;
    if (!buildFormatBlock(&block, format, window)) return false;
    matchPcmSampleSize(&block, format);
    const WAVEFORMATEX* stored = block.format();
    if (!checkSavedBlock(kind, stored, handler, window)) return false;
    u64 dataSize = store->length;
    if (kind == soundFileWave && !waveDataFits(dataSize, storedFormatBytes(stored))) {
        // Refused whatever the handler answers: nothing was written.
        reportMessage(handler, mmText(MmText::WaveTooLarge), 0);
        return false;
    }

    std::unique_ptr<BlockBase> root;
    DataSource* source;
    bool keeps = false;
    if (kind == soundFileWave) {
        RiffListBlock* wave = keptWaveLayout(store, stored, dataSize);
        keeps = wave != nullptr;
        if (!wave) wave = buildWaveLayout(stored, dataSize);
        root.reset(wave);
        source = &waveDataBlock(wave)->source;
    } else {
        RavoFormBlock* ravo = new RavoFormBlock;
        root.reset(ravo);
        buildRavoLayout(ravo, stored, dataSize);
        source = &ravo->dataBlock()->source;
    }
    source->kind = dataSourceStore;
    source->store = store;
    source->storeStart = store->dataOffset;

    FirstSaveFailure failure(store->sourceName.c_str());
    bool overSource = false;
    if (!writeSoundFile(root.get(), keeps, name, store, progress, &failure, &overSource)) {
        // A cancel has nothing to report.
        if (failure.held)
            reportToHandler(handler, mmText(MmText::SaveFailed), failure.message.c_str(), failure.fileAtFault(name),
                            failure.code);
        return false;
    }
    BlockBase* data = root->findChild(ChunkId::Data);
    StoreSource placed;
    placed.dataOffset = data->start + data->headerLength();
    placed.size = dataSize;
    placed.frameSize = stored->nBlockAlign;
    if (overSource) store->reopen(name, placed);
    if (written) *written = placed;
    return true;
}
