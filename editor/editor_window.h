#pragma once
// EditorWindow: the Editor tab's page (window kind 1012), the document of one sound. It owns the
// sound's format and store, the undo history of its edits, the processor while an edit runs and,
// as a layout item, its wave pane and progress line. Deleted as a layout item by its window.
#include <mutex>
#include <string>
#include <vector>

#include "core/scoped_hold.h"
#include "core/task_queue.h"
#include "editor/reading_pause.h"
#include "engine/processor.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/undo_history.h"
#include "gui/kernel/timers.h"
#include "mm/sound_format.h"
#include "mm/sound_store.h"
#include "mm/stream_duration.h"

class GProgressLinePlacer;
class GStatusLine;
class PlaybackLevelWindow;
class SoundPlayer;
class WavePane;
class EditRecord;
struct EditorFileJob;
struct WavePaneNotice;

enum : u32 { TypeEditorWindow = 1012 };

// The actions the Editor itself knows by id.
enum : u32 {
    EditorUndo = 408,
    EditorRedo = 409,
    EditorCut = 411,
    EditorCrop = 425,
    EditorCutOut = 485,
    EditorAmplify = 523,
    EditorExtract = 310,
    EditorExtractAuto = 311,
    EditorSmoothOptions = 407,
    EditorCopy = 410,
    EditorFft = 446,
    EditorFftRepeat = 447,
    EditorFind = 454,
    EditorFindNext = 455,
    EditorDecompress = 478,
    EditorDecompressAuto = 479,
    EditorChangeRate = 511,
    EditorNoDraw = 421,
    EditorCurveDraw = 424,
    EditorOpenPath = 1001,
    // Queued when a read found the sound's file rewritten by another program.
    EditorSourceNotice = 1002,
};

// Bits of actionFlags.
enum : u32 {
    ActDocument = 0x1,
    ActFileName = 0x2,
    ActSamples = 0x4,
    ActStopPlayback = 0x8,
    ActRefusedModified = 0x10,
    ActAlwaysEnabled = 0x20,
    ActSelection = 0x40,
    ActEdit = 0x80,
    ActProcessor = 0x100,
    ActMarksModified = 0x200,
    ActLengthChanges = 0x400,
    ActOwnFormat = 0x2000,
    ActNonEmptySelection = 0x4000,
    ActRestoreCursor = 0x8000,
    ActRestoreRangeStart = 0x10000,
};
// The flags of an action id; -1 (as u32) for an id that is not the Editor's.
i32 actionFlags(u32 id);

// Edits up to this many bytes run on the interface thread.
const u64 kEditAtOnceBytes = 100000;

// Between the Editor and the effect command handler: called with the bound processor before the
// run; anything but 1 declines (nothing runs). Replaceable; runEffectCommand by default.
typedef i32 (*EffectCommandHandler)(class EditorWindow* editor, u32 id, SoundBlockProcessor* processor);
extern EffectCommandHandler effectCommandHandler;
// Runs a file row (EXTRACT, DECOMPRESS, SPLIT_FILE, ...) on the job's thread: no processor slot
// serves them. Replaceable; performFileRow by default.
typedef bool (*FileRowHandler)(class EditorWindow* editor, SoundBlockProcessor* processor);
extern FileRowHandler fileRowHandler;
// FFT results for a spectrum page (modes 0 and 1 of the analysis): shown by the spectrum editor.
// Replaceable; the default shows nothing.
typedef void (*FftResultHandler)(class EditorWindow* editor, SoundBlockProcessor* processor, u32 mode);
extern FftResultHandler fftResultHandler;
// The progress line's caption of a running edit: "Running '<title>'...", a plug-in by its name, an
// action by its title and shortcut.
GString runningCaption(u32 id);
// The Editor's own file kind whose blocks are extracted and decompressed as one.
const u32 kBlockFileKind = 12;
// The once-shown notice of a WAVE that is shown and played but not edited.
enum : u32 { NoticeWaveShownOnly = 20004 };

class EditorWindow : public GFilePlacer, public ProcessorOwner, private SourceWatcher {
public:
    EditorWindow(GWindow* window, WindowKind* kind = nullptr, GFileDialog* openDialog = nullptr,
                 GFileDialog* saveDialog = nullptr, GFolderList* pickList = nullptr);
    ~EditorWindow() override;

    u32 windowKind() override { return TypeEditorWindow; }
    const char* documentKindText() override;
    u32 historyKind() override { return 1; }
    void setRect(const RECT& rect) override;

    // The sound of the file: the remembered one, else the only one, else the choice of the dialog;
    // then the offers. A restored page asks nothing: without its remembered sound it opens the first
    // that opens and says so in a box shown later.
    bool openFile(const char* path, GBag& state) override;
    void newDocument() override;
    // Saves in the background (saveToPath); throws GException when nothing was started.
    void writeFile(const char* path, u32 flags) override;
    void onNewCommand() override;
    void activatePage() override;
    void saveOptions(GBag* blocks) override;
    // NEW's file: an empty sound in the new-sound format of the settings.
    void createFile(const char* path) override;
    bool createEmptyFile(const char* path);
    // The plug-in and track menus (editor/editor_menus.cpp).
    bool fillDynamicMenu(u32 actionId, HMENU menu) override;

    bool onCommand(u32 command, GStateQuery* query) override;
    i32 commandState(u32 command) override;
    i32 commandChecked(u32 command) override;

    // The edit's steps (the job's), and the processor's owner calls on the job's thread.
    bool performJob(PlacerJob* job) override;
    void afterJob(PlacerJob* job) override;
    void jobFailed(PlacerJob* job) override;
    void jobSucceeded(PlacerJob* job) override;
    void onRangeChanged(GCommonObject* undoRecord, u64 position, u64 oldLength, u64 newLength) override;
    void onChangeFinished() override;

    // Made for the sound's encoding and bound to the selection; null when nothing may run.
    SoundBlockProcessor* createSoundBlockProcessor(u32 id);
    // Runs the bound processor: at once when its work (rangeLength) is at most kEditAtOnceBytes, else in
    // the background. Takes the processor: one that does not run is deleted, whatever ends the call.
    bool runAction(SoundBlockProcessor* made);
    // Runs the processor at once as a trial, whatever its length: its change stays in the store,
    // unrecorded, until undoTrial; the processor stays the caller's. Null when nothing ran.
    EditRecord* runTrial(SoundBlockProcessor* p);
    // Takes the trial's change back out of the store and deletes the record.
    void undoTrial(EditRecord* trial);
    u32 undo();
    u32 redo();
    bool running() const { return processor != nullptr; }
    // A sound not held as samples that DECOMPRESS can decode into one that is: the file's one
    // sound, or a stream of the codec library's file.
    bool decompressible() const;
    // Refreshes the pane after the store's length may have changed.
    void takeDataLength();
    void updateViews();
    void relayoutViews();
    void updateStatusLine();
    void updateStrips();
    // Lays the state, figures and zoom strips along stripsLine, the figures as wide as their texts
    // need where there is room; unless forced, only when that width changed.
    void placeStrips(bool force = false);
    // The page's command task list: queues the command for this page (run after the current one).
    void queueCommand(u32 id, const char* path = nullptr);
    // The steps of the completion report by action; each may be replaced by its owner's part.
    void reportResult(SoundBlockProcessor* p);
    // The undo disk warning after the store grew.
    void checkUndoDisk();
    // The sound's rate and bytes per second; the views follow.
    void setSampleRate(u32 rate);
    bool onControlNotify(void* notification) override;

    // Playback and recording (editor_playback.cpp).
    // The pane's pick of a play position; false for other notifications.
    bool playbackNotify(struct GControlNotification* notification);
    void onTimer(TimerRecord* record) override;
    void play(bool selectionOnly);
    void stopPlayback(bool redraw, bool wait);
    void pauseResume();
    void rewindPlayback();
    void seekPlayback(u64 frame);
    void recordFragment();
    // Answer the transport commands; 2 for any other id (false: not taken).
    i32 playbackCommandState(u32 id);
    i32 playbackCommandChecked(u32 id);
    bool playbackCommand(u32 id);
    bool playerActive() const;
    // Makes block `index` of the file current (-1: the user chooses from the list); the history
    // starts again. False when nothing changed.
    bool selectBlock(i32 index);

    // The sound's file as another program may have left it (editor_source.cpp). What a command does
    // with the sound: shows it (View), reads its samples (Read), writes it over its file's name or
    // elsewhere.
    enum class SourceUse { View, Read, SaveOwnName, SaveElsewhere };
    // Asks the store what became of the file and says it once: removed or moved, changed (asked
    // whether the page opens it as it is now), or changed so that the page's sound can no longer be
    // read. A save over the name asks first whenever the file there is not the one the page read.
    // False when the command is not to go on.
    bool checkSourceFile(SourceUse use);
    // Whether the path is the name the page's file was opened or saved under.
    bool isDocumentName(const char* path) const;
    // The page's work (a command, an effect's preview): counted, so that the watch's notice and its
    // questions wait until none stands (PageWork).
    void beginWork() { ++workDepth; }
    void endWork();

    SoundFormat format;
    SoundStore store;
    UndoHistory history;
    WavePane* pane = nullptr;
    GProgressLinePlacer* progressLine = nullptr;
    // The spectrum page this Editor's analyses go to; cleared when that page leaves.
    GPlacer* spectrumPage = nullptr;
    SoundBlockProcessor* processor = nullptr;
    u64 dataStart = 0;
    u64 dataLength = 0;
    // The length of a compressed stream shown as its bytes, read from the stream; unknown otherwise.
    StreamDuration streamDuration;
    i32 currentBlock = -1;
    u8 samplesPresent = 0;
    u8 playing = 0;
    u8 paused = 0;
    u64 undoWarningThreshold = 0;
    GStatusLine* statusLine = nullptr;
    GStatusLine* zoomStrip = nullptr;
    GStatusLine* infoStrip = nullptr;
    RECT stripsLine = {};  // where setRect put the three strips
    i32 infoWidth = -1;
    i32 zoomWidth = -1;
    u32 fileKind = 0;
    std::vector<std::string> blockNames;  // the sounds of the file, by name
    GString soundFormatName;
    std::vector<u8> shownFormat;  // the shown block's format record as the file holds it
    TaskRing commandTasks;
    u8 tasksArmed = 0;
    GString pendingPath;  // the path of a queued 1001
    u32 lastFindKind = ~0u;
    // The pane's drawn points while a stroke command runs.
    const WavePaneNotice* drawnPoints = nullptr;
    SoundPlayer* player = nullptr;
    PlaybackLevelWindow* levelWindow = nullptr;
    TimerRecord playTimer;

private:
    struct Change {
        u64 position, oldLength, newLength;
    };
    bool beginRun(SoundBlockProcessor* made);
    bool runNow();
    void finishRun(bool succeeded);
    void finishTrial(bool succeeded);
    void recordPositionChanges();
    void finishFileJob(EditorFileJob* file, bool succeeded);
    void rollBack();
    void applyRecordPositions(EditRecord* record, bool after);
    bool dispatchCommand(u32 id, GStateQuery* query);
    bool openCandidate(const char* path, GBag& state);
    bool bindBlock(const char* path, const std::vector<struct SoundCandidate>& candidates, i32 chosen);
    void armTasks();
    void requeueTasks();
    void setUpPlayback();
    void tearDownPlayback();
    // Bytes of the sound per pane frame; the store bytes at the start of a pane position's frame (or
    // block), or with up at the end of the frame before it: a range of raw bytes takes the whole
    // frames or blocks it touches.
    u32 paneUnitBytes() const;
    u64 playBytesAt(u64 position, bool up = false) const;
    bool playFileRange(u64 from, u64 to);
    // Any thread: queues EditorSourceNotice as a command, once.
    void onSourceRewritten() override;
    // The notice's run: says what became of the file, or waits while other work of the page stands.
    void takeSourceNotice();
    // Queues a waiting notice again.
    void resumeSourceNotice();
    // A file opened in the page: nothing said of it, no notice standing.
    void forgetSourceWords();
    // Drops the queued commands; a queued notice stays.
    void dropQueuedCommands();
    // Inside other work of the page: whether the command goes on without a question (the notice
    // says what became of the file afterwards).
    bool goesOnUnasked(SourceUse use);
    // The command's use of the sound, for checkSourceFile.
    SourceUse sourceUseOf(u32 id, i32 flags) const;
    // Drops the page's sound for the file as it is now.
    void reopenChangedFile();
    // The registry's word that another page of the program wrote the file (command 113).
    bool takeProgramWrite(GStateQuery* query);
    // What the page said of its file since it was last found as opened.
    enum SourceWord : u8 {
        WordNone,
        WordGone,        // removed or moved: the page keeps its sound
        WordChanged,     // another file at the name, or the file rewritten while the page needs none of it
        WordUnreadable,  // the file rewritten: the page's sound reads bytes it no longer holds
    };
    SourceWord sourceSaid = WordNone;
    // The watch's notice: none, queued among the page's commands, or waiting for its work to end.
    // Under the task queues' lock.
    enum class Notice : u8 { None, Queued, Waiting };
    Notice sourceNotice = Notice::None;
    // Queues the notice when it stands at `from`.
    void queueSourceNotice(Notice from);
    // Commands under way (nested ones counted) and previews (PageWork).
    u32 workDepth = 0;
    // Another page of the program wrote the file and the user chose to write the page's version
    // over it: that save asks nothing more.
    bool sourceOverwriteAgreed = false;
    bool checkingSource = false;
    // Edits waiting on the job's thread for the interface thread.
    std::mutex changeLock;
    std::vector<Change> changes;
    EditRecord* record = nullptr;
    bool recordFinished = false;
    // While a trial runs: its processor is not deleted, its record is kept in trialRecord.
    bool trial = false;
    EditRecord* trialRecord = nullptr;
    // What a run holds from beginRun to its end: the pane's reading paused, the store locked.
    ReadingPause runPause;
    StoreLock runLock;
};

inline void endPageWork(EditorWindow& page) { page.endWork(); }

// The page at work for a scope.
class PageWork : public ScopedHold<EditorWindow, endPageWork> {
public:
    explicit PageWork(EditorWindow& page) : ScopedHold(&page) { page.beginWork(); }
};
