/*
 * Loads a plug-in library, opens its effect and passes calls between program and plug-in in both
 * directions. Calls into the effect run under containPluginFaults; the first fault sets
 * hasFaulted, after which dispatch answers 0 and isLoaded is false. Events go into a queue timed
 * in frames, and process splits its blocks at those times while frame counts what was rendered.
 * Questions from the plug-in arrive at vstHostCallback, which answers the general ones itself and
 * finds the object for the others through the effect's user field. The order is load, resume,
 * process, suspend, unload; the recursive lock keeps a worker in process apart from changes to
 * queue, rate and effect.
 */
#include "mm/plugin_host.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/processor_fault.h"
#include "gui/kernel/timers.h"
#include "gui/kernel/ui_thread.h"
#include "mm/library_machine.h"
#include "mm/mm_texts.h"
#include "mm/plugin_folder.h"
#include "mm/plugin_guard.h"
#include "mm/plugin_state.h"

// Both names are copied whole with strcpy into a buffer the plug-in supplies, so they must stay
// short enough for it.
const char pluginHostVendor[] = "Ravo";
const char pluginHostProduct[] = "Ravo / VUZO Zivodar";

namespace {
PointerArray g_plugins;
// Shared by all plug-ins. The timer is made on the step from 0 to 1 and removed on the step from 1
// to 0.
i32 g_loadedCount = 0;
TimerRecord g_idleTimer;
// One flag for all plug-ins, not one each: a plug-in that pumps messages while being idled can let
// the next timer tick in, and that tick must not idle another one inside it.
bool g_idling = false;

void idleTick(TimerRecord*, uintptr_t) { idleListedPlugins(); }

void countLoad() {
    if (g_loadedCount == 0) addTimer(&g_idleTimer, 100, nullptr, idleTick);
    ++g_loadedCount;
}

void countUnload() {
    if (--g_loadedCount == 0) removeTimer(&g_idleTimer);
}

// The MIDI key of a note, kept within 1..127.
u8 noteKey(NoteName note) { return (u8)std::min(127, std::max(1, note.pitchClass + 12 * (note.octave + 1))); }
}  // namespace

PointerArray& vstPluginList() { return g_plugins; }

void destroyPlugins() { deleteOwnedPointers(g_plugins); }

i32 loadedPluginCount() { return g_loadedCount; }
// Sets the number alone and neither makes nor removes the timer. With the count raised to 1
// beforehand, a load takes it to 2 and the unload back to 1, so no timer is made in between.
void setLoadedPluginCount(i32 count) { g_loadedCount = count; }
bool pluginIdleTimerActive() { return g_idleTimer.id != 0; }

void idleListedPlugins() {
    for (u32 i = 0; i < g_plugins.count; ++i) {
        VstPlugin* plugin = vstPluginAt(i);
        if (plugin->isLoaded()) plugin->idle();
    }
}

HostedVstPlugin::~HostedVstPlugin() { unload(); }

// The effect pointer is kept, so that unload still finds the library to free. Clearing active
// makes later process and suspend calls return at once.
void HostedVstPlugin::fault() {
    hasFaulted = true;
    active = false;
}

// Takes no lock itself; callers that need one hold it. A 0 can be the plug-in's own answer or mean
// that no call succeeded, so a caller that must tell them apart looks at hasFaulted.
intptr_t HostedVstPlugin::dispatch(i32 opcode, i32 index, intptr_t value, void* ptr, f32 opt) {
    if (!effect || hasFaulted) return 0;
    intptr_t answer = 0;
    AEffect* e = effect;
    if (!containPluginFaults([&] { answer = e->dispatcher(e, opcode, index, value, ptr, opt); })) {
        fault();
        return 0;
    }
    return answer;
}

bool HostedVstPlugin::load(const char* path, i32 sampleRate, i32 blockSize) {
    if (path) stringAssignText(libraryPath, path);
    if (isLoaded()) return true;
    // A faulted plug-in reads as unloaded but still holds its library. It is released while
    // hasFaulted is still set, so that dispatch does not send effClose into code that has faulted.
    unload();
    hasFaulted = false;
    stringClear(refusalText);
    // A machine type of 0 is no reason to refuse: the file goes on to LoadLibraryA, whose failure
    // is handled below.
    const u16 machine = libraryMachineType(libraryPath.c_str());
    if (machine && machine != ownMachineType()) {
        stringFormat(refusalText, mmText(MmText::PluginOtherMachine), libraryPath.c_str(), machineTypeName(machine),
                     machine, machineTypeName(ownMachineType()));
        return false;
    }
    HMODULE module = LoadLibraryA(libraryPath.c_str());
    // Stored before anything else can fail, since unload frees what it finds here.
    library = module;
    if (module) {
        // The names are tried in this order, each only when the one before is not exported.
        entry = (PluginEntryProc)(void*)GetProcAddress(module, "main");
        if (!entry) entry = (PluginEntryProc)(void*)GetProcAddress(module, "MAIN");
        if (!entry) entry = (PluginEntryProc)(void*)GetProcAddress(module, "VSTPluginMain");
    }
    AEffect* made = nullptr;
    if (entry) {
        PluginEntryProc call = entry;
        if (!containPluginFaults([&] { made = call(vstHostCallback); })) made = nullptr;
    }
    // Covers a library that did not load, a missing entry point, a fault in it, a null answer and
    // a record that is no effect. As effect is still null, unload only frees the library.
    if (!made || made->magic != kEffectMagic) {
        unload();
        return false;
    }
    effect = made;
    effect->user = this;  // before effOpen, so that the plug-in's questions while opening are answered
    dispatch(effOpen);
    // From here on unload has to suspend and close the effect, not just free the library.
    opened = true;
    pluginInfo.uniqueId = effect->uniqueID;
    pluginInfo.parameterCount = effect->numParams;
    pluginInfo.programCount = effect->numPrograms;
    pluginInfo.inputCount = effect->numInputs;
    pluginInfo.outputCount = effect->numOutputs;
    pluginInfo.flags = effect->flags;
    // Each buffer has one byte more than the interface's limit. Zeroing leaves an empty name when
    // the plug-in does not answer, and the last byte is set to 0 afterwards in case it filled the
    // buffer to the end.
    memset(effectName, 0, sizeof effectName);
    memset(productString, 0, sizeof productString);
    memset(vendorString, 0, sizeof vendorString);
    dispatch(effGetEffectName, 0, 0, effectName);
    dispatch(effGetProductString, 0, 0, productString);
    dispatch(effGetVendorString, 0, 0, vendorString);
    effectName[kVstMaxEffectNameLen] = productString[kVstMaxProductStrLen] = vendorString[kVstMaxVendorStrLen] = 0;
    pluginInfo.vendorVersion = (i32)dispatch(effGetVendorVersion);
    synth = (pluginInfo.flags & effFlagsIsSynth) != 0;
    idleWanted = editorOpen = active = false;
    resetTimeInfo();
    frame = 0;
    rate = sampleRate;
    // A negative size with a rate of 44100 gives 44100 frames. A size of 0 is kept, and process
    // then runs each request as one block.
    block = blockSize < 0 ? sampleRate : blockSize;
    tempo = 120.0;
    dispatch(effSetSampleRate, 0, 0, nullptr, (f32)sampleRate);
    dispatch(effSetBlockSize, 0, block);
    // One check serves all the calls above, because dispatch does nothing after the first fault.
    // The plug-in is not counted yet, so unload leaves the count alone.
    if (hasFaulted) {
        unload();
        return false;
    }
    countLoad();
    counted = true;
    return true;
}

void HostedVstPlugin::unload() {
    // Done before the lock is taken, so a worker's process call is not held up while the editor
    // closes.
    if (effect && opened) closeEditor();
    void* freed;
    {
        // A worker in process waits until the effect is gone, then finds it so.
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (effect && opened) {
            // Takes the lock a second time, as clearEvents does below; the mutex must therefore
            // stay recursive.
            suspend();
            // A load that failed after opening was never counted, and must not take away another
            // plug-in's share of the timer.
            if (counted) countUnload();
            counted = false;
            rate = block = -1;
            frame = 0;
            clearEvents();
            // Must come before effect is cleared, since dispatch sends nothing without one.
            dispatch(effClose);
        }
        effect = nullptr;
        opened = false;
        entry = nullptr;
        freed = library;
        library = nullptr;
    }
    // The library goes last, when effect is null and the lock is free: no later process call can
    // enter its code.
    if (freed) FreeLibrary((HMODULE)freed);
}

void HostedVstPlugin::resetTimeInfo() { memset(&timeInfo, 0, sizeof timeInfo); }

void HostedVstPlugin::resume() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (active || !isLoaded()) return;
    // Set before the calls, because a fault in them clears it again; set afterwards, it would mark
    // a faulted plug-in as running.
    active = true;
    // Frame and queue position go back together, so events already queued play from the start of
    // the new run.
    frame = 0;
    nextEvent = 0;
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
}

void HostedVstPlugin::setSampleRate(i32 sampleRate) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!isLoaded() || sampleRate <= 0 || sampleRate == rate) return;
    // Remembered here because suspend clears active. The resume below starts the frame count at 0
    // again.
    const bool wasActive = active;
    suspend();
    rate = sampleRate;
    dispatch(effSetSampleRate, 0, 0, nullptr, (f32)sampleRate);
    if (wasActive) resume();
}

void HostedVstPlugin::suspend() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!active) return;
    // The reverse order of resume: processing stops before the plug-in is switched off.
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    resetTimeInfo();
    active = false;
}

void HostedVstPlugin::process(f32** inputs, f32** outputs, i32 frames) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!isLoaded() || !active || frames <= 0) return;
    // The zeroed record leaves the event's offset at 0, so it takes effect on the first frame of
    // the run that follows. Record and list live outside the loop because the plug-in may still
    // read them during processReplacing.
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof midi;
    midi.flags = kVstMidiEventIsRealtime;
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&midi);
    const i32 step = block > 0 ? block : frames;
    AEffect* e = effect;
    // Each pass sends at most one due event, then runs up to the next one. With a block of 512,
    // 1024 frames wanted and an event at frame 100, the runs are 100, 512 and 412 frames, and the
    // event is sent before the second. This relies on strictly rising times in the queue, which
    // queueAt and scheduleEvents keep up.
    while (frames > 0) {
        i32 n = std::min(frames, step);
        if (nextEvent < queue.count && queue[nextEvent].time <= frame) {
            const PluginEvent& event = queue[nextEvent++];
            midi.midiData[0] = (char)event.status;
            midi.midiData[1] = (char)event.data1;
            midi.midiData[2] = (char)event.data2;
            midi.midiData[3] = 0;
            dispatch(effProcessEvents, 0, 0, &list);
        }
        if (nextEvent < queue.count) n = (i32)std::min<u32>((u32)n, queue[nextEvent].time - frame);
        // The event call above may have faulted already, so the flag is tested before the plug-in
        // is entered again.
        if (!hasFaulted && !containPluginFaults([&] { e->processReplacing(e, inputs, outputs, n); })) fault();
        if (hasFaulted) return;
        // The caller's arrays must hold at least as many pointers as the plug-in has channels, and
        // the pointers themselves are changed. A null array is passed on and skipped here.
        if (inputs)
            for (i32 i = 0; i < pluginInfo.inputCount; ++i) inputs[i] += n;
        if (outputs)
            for (i32 i = 0; i < pluginInfo.outputCount; ++i) outputs[i] += n;
        frame += (u32)n;
        frames -= n;
    }
}

void HostedVstPlugin::queueAt(u8 status, u8 data1, u8 data2) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    u32 at = frame;
    // Keeps times strictly rising. At frame 1000 a last event at 500 gives 1000, one at 1000 gives
    // 1001, and one still waiting at 5000 gives 5001.
    if (queue.count && queue[queue.count - 1].time >= at) at = queue[queue.count - 1].time + 1;
    PluginEvent* event = queue.append(1);
    event->time = at;
    event->status = status;
    event->data1 = data1;
    event->data2 = data2;
}

void HostedVstPlugin::noteOn(NoteName note, f64 amplitude) {
    // Full amplitude 32767 gives 127 and 16384 gives 63. The lower bound is 1 because MIDI reads a
    // note-on with velocity 0 as a note-off.
    i32 velocity = (i32)(amplitude / 32767.0 * 127.0);
    velocity = std::min(127, std::max(1, velocity));
    queueAt(0x90, noteKey(note), (u8)velocity);
}

void HostedVstPlugin::noteOff(NoteName note) {
    queueAt(0x80, noteKey(note), 64);
}

// Controller 0x78 is MIDI's All Sound Off, here on the first channel. It is queued like a note, so
// it takes effect after the events already waiting.
void HostedVstPlugin::allNotesOff() { queueAt(0xB0, 0x78, 0x00); }

void HostedVstPlugin::scheduleEvents(const PluginEvent* events, u32 count, bool keep) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (!keep) {
        queue.count = 0;
        nextEvent = 0;
        frame = 0;
    }
    // Without a rate the factor is 0: the events start at the current frame and are spread one
    // frame apart by the tie rule below.
    const u64 perSecond = rate > 0 ? (u64)rate : 0;
    for (u32 i = 0; i < count; ++i) {
        PluginEvent* event = queue.append(1);
        *event = events[i];
        // At 44100, 500 ms from frame 0 becomes 22050. The product is formed in 64 bits because
        // 100000 ms would already overflow 32.
        event->time = (u32)((u64)events[i].time * perSecond / 1000 + frame);
        const PluginEvent* before = queue.count > 1 ? &queue[queue.count - 2] : nullptr;
        // An event that ties with the one before it, or is earlier, moves to one frame after it.
        // Events should therefore come in time order, or early ones are delayed.
        if (before && event->time <= before->time) event->time = before->time + 1;
    }
}

void HostedVstPlugin::clearEvents() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    // The frame count runs on, so events queued next are still timed from the current position.
    queue.count = 0;
    nextEvent = 0;
}

i32 HostedVstPlugin::getProgram() { return (i32)dispatch(effGetProgram); }

void HostedVstPlugin::setProgram(i32 index) {
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, index);
    dispatch(effEndSetProgram);
}

void HostedVstPlugin::getProgramNames(GBag& bag) {
    bag.size = bag.pos = 0;
    char text[256];
    for (i32 i = 0; i < pluginInfo.programCount; ++i) {
        memset(text, 0, sizeof text);
        if (dispatch(effGetProgramNameIndexed, i, -1, text)) {
            text[sizeof text - 1] = 0;
            bagWriteString(bag, text);
            continue;
        }
        // Plug-ins that name only their current program: select each in turn.
        bag.size = bag.pos = 0;
        // Selecting programs changes what the plug-in plays, so the current one is remembered and
        // selected again after the loop. A program without an answer ends the list early, keeping
        // the names found so far.
        const i32 current = getProgram();
        for (i32 k = 0; k < pluginInfo.programCount; ++k) {
            setProgram(k);
            memset(text, 0, sizeof text);
            if (!dispatch(effGetProgramNameIndexed, 0, -1, text)) break;
            text[sizeof text - 1] = 0;
            bagWriteString(bag, text);
        }
        setProgram(current);
        return;
    }
}

f32 HostedVstPlugin::getParameter(i32 index) {
    if (!isLoaded() || index < 0 || index >= pluginInfo.parameterCount) return 0.0f;
    f32 value = 0.0f;
    AEffect* e = effect;
    if (!containPluginFaults([&] { value = e->getParameter(e, index); })) {
        fault();
        return 0.0f;
    }
    // Holds the answer within 0..1. A NaN comes out as 0, because the comparison in std::max is
    // false for it.
    return std::min(1.0f, std::max(0.0f, value));
}

void HostedVstPlugin::setParameter(i32 index, f32 value) {
    if (!isLoaded() || index < 0 || index >= pluginInfo.parameterCount) return;
    AEffect* e = effect;
    if (!containPluginFaults([&] { e->setParameter(e, index, value); })) fault();
}

void HostedVstPlugin::askText(i32 opcode, i32 index, GString& out) {
    // An index out of range leaves the zeroed buffer as it is, which gives an empty text.
    char text[40] = {};
    if (index >= 0 && index < pluginInfo.parameterCount) dispatch(opcode, index, 0, text);
    text[sizeof text - 1] = 0;
    stringAssignText(out, text);
}

void HostedVstPlugin::getParameterName(i32 index, GString& out) { askText(effGetParamName, index, out); }
void HostedVstPlugin::getParameterDisplay(i32 index, GString& out) { askText(effGetParamDisplay, index, out); }
void HostedVstPlugin::getParameterLabel(i32 index, GString& out) { askText(effGetParamLabel, index, out); }

void HostedVstPlugin::getParameterText(i32 index, GString& out) {
    getParameterDisplay(index, out);
    GString label;
    getParameterLabel(index, label);
    if (label.length) {
        stringAppendChar(out, ' ');
        stringAppend(out, label.c_str());
    }
}

void HostedVstPlugin::describe(GString& out) {
    static const struct {
        MmText label;
        i32 flag;
    } rows[] = {
        {MmText::PluginHasEditor, effFlagsHasEditor},
        {MmText::PluginCanReplacing, effFlagsCanReplacing},
        {MmText::PluginProgramChunks, effFlagsProgramChunks},
        {MmText::PluginIsSynth, effFlagsIsSynth},
        {MmText::PluginNoSoundInStop, effFlagsNoSoundInStop},
        {MmText::PluginCanDoubleReplacing, effFlagsCanDoubleReplacing},
    };
    // Works from the flags kept at load and not from the effect, so it also answers after an
    // unload.
    stringClear(out);
    for (const auto& row : rows)
        stringAppendFormat(out, "%s: %s\n", mmText(row.label),
                           mmText(pluginInfo.flags & row.flag ? MmText::PluginYes : MmText::PluginNo));
}

void HostedVstPlugin::getState(GBag& bag) { writePluginState(*this, bag); }
void HostedVstPlugin::setState(GBag& bag) { readPluginState(*this, bag); }
bool HostedVstPlugin::saveState() { return savePluginStateFile(*this, libraryPath.c_str()); }
bool HostedVstPlugin::loadState() { return loadPluginStateFile(*this, libraryPath.c_str()); }

void HostedVstPlugin::idle() {
    if (g_idling || !isLoaded()) return;
    g_idling = true;
    // Only an answer of 1 asks for another turn; otherwise effIdle stops until the plug-in sends
    // audioMasterNeedIdle again.
    if (idleWanted) idleWanted = dispatch(effIdle) == 1;
    if (editorOpen) dispatch(effEditIdle);
    g_idling = false;
}

void HostedVstPlugin::openEditor(PluginEditorHost* host) {
    if (editorOpen || !isLoaded() || !host) return;
    // Set before the editor opens, because the plug-in may ask for a window size during
    // effEditOpen.
    editorHost = host;
    dispatch(effEditOpen, 0, 0, host->nativeWindow());
    editorOpen = true;
}

void HostedVstPlugin::closeEditor() {
    if (!editorOpen) return;
    // Cleared first, so that size and refresh requests made while closing no longer reach the
    // window. After a fault nothing is sent, but the editor still counts as closed.
    editorHost = nullptr;
    dispatch(effEditClose);
    editorOpen = false;
}

void HostedVstPlugin::getEditorSize(i32* width, i32* height) {
    // The rectangle belongs to the plug-in, which only hands out a pointer to it. If none comes
    // back, the size is 0 by 0.
    ERect* rect = nullptr;
    dispatch(effEditGetRect, 0, 0, &rect);
    *width = rect ? rect->right - rect->left : 0;
    *height = rect ? rect->bottom - rect->top : 0;
}

// The editor's window is the program's own code, though the plug-in asks for it inside its call.
void HostedVstPlugin::updateDisplay() {
    if (PluginEditorHost* host = editorHost) runAsOwnCode([&] { host->refreshEditor(); });
}

intptr_t HostedVstPlugin::answerHost(i32 opcode, i32 index, intptr_t value, void*) {
    switch (opcode) {
    case audioMasterCurrentId: return currentShellId;
    case audioMasterGetTime: {
        // The record is a member because the plug-in reads it after this call returns. During a
        // run frame is still the run's first frame, as process advances it afterwards. Flags are
        // set only for the fields asked for and filled in.
        timeInfo.samplePos = frame;
        timeInfo.sampleRate = rate;
        timeInfo.flags = 0;
        if (value & kVstNanosValid) {
            timeInfo.nanoSeconds = (f64)GetTickCount() * 1000000.0;
            timeInfo.flags |= kVstNanosValid;
        }
        if (value & kVstTempoValid) {
            timeInfo.tempo = tempo;
            timeInfo.flags |= kVstTempoValid;
        }
        if (value & kVstPpqPosValid) {
            // Seconds to minutes to quarter notes: frame 88200 at 44100 is 2 seconds, which at
            // tempo 120 gives 4.
            timeInfo.ppqPos = rate > 0 ? timeInfo.samplePos / rate / 60.0 * tempo : 0.0;
            timeInfo.flags |= kVstPpqPosValid;
        }
        if (value & kVstTimeSigValid) {
            timeInfo.timeSigNumerator = timeInfo.timeSigDenominator = 4;
            timeInfo.flags |= kVstTimeSigValid;
        }
        return (intptr_t)&timeInfo;
    }
    case audioMasterProcessEvents: return 1;  // events from the plug-in are not taken
    case audioMasterIOChanged:
        // The plug-in can report this from its entry point or while opening; process takes the
        // number of pointers to advance from these counts.
        if (effect) {
            pluginInfo.inputCount = effect->numInputs;
            pluginInfo.outputCount = effect->numOutputs;
        }
        return 1;
    case audioMasterNeedIdle: idleWanted = true; return 1;
    case audioMasterSizeWindow:
        // The width comes in index and the height in value.
        if (PluginEditorHost* host = editorHost) runAsOwnCode([&] { host->resizeEditor(index, (i32)value); });
        return 1;
    case audioMasterGetSampleRate: return rate;
    case audioMasterGetBlockSize: return block > 0 ? block : 0;
    case audioMasterUpdateDisplay: updateDisplay(); return 1;
    default: return 0;
    }
}

// The cases in this switch need no object, so they are also answered while the entry point runs
// and the effect's user field does not yet lead to one.
intptr_t vstHostCallback(AEffect* effect, i32 opcode, i32 index, intptr_t value, void* ptr, f32) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterIdle: {
        MSG msg;
        // Only timer and paint messages are taken, for any window of the calling thread; input and
        // other messages stay queued for the program's own loop.
        static const UINT kinds[] = {WM_TIMER, WM_PAINT, WM_NCPAINT};
        // Handling one kind can bring up another, so the round is repeated until a full pass finds
        // nothing.
        for (bool any = true; any;) {
            any = false;
            for (UINT kind : kinds) {
                while (PeekMessageA(&msg, nullptr, kind, kind, PM_REMOVE)) {
                    any = true;
                    // The program's own timers, run as its own code: their faults are not the plug-in's.
                    bool timer = false;
                    runAsOwnCode([&] { timer = filterTimerMessage(&msg); });
                    if (timer) continue;
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
        }
        return 0;
    }
    // In the plug-in interface 1 stands for the user interface thread and 2 for the audio thread;
    // any thread but the interface one is reported as audio.
    case audioMasterGetCurrentProcessLevel: return isUiThread() ? 1 : 2;
    case audioMasterGetVendorString:
        if (ptr) strcpy((char*)ptr, pluginHostVendor);
        return 1;
    case audioMasterGetProductString:
        if (ptr) strcpy((char*)ptr, pluginHostProduct);
        return 1;
    case audioMasterGetVendorVersion: return 1;
    case audioMasterCanDo: {
        static const char* const abilities[] = {"supplyIdle", "acceptIOChanges", "sizeWindow", "startStopProcess"};
        for (const char* ability : abilities)
            if (ptr && strcmp((const char*)ptr, ability) == 0) return 1;
        return 0;
    }
    case audioMasterGetLanguage: return 1;
    // The answer points into the folder's own string, so it holds only until that string changes.
    case audioMasterGetDirectory: return (intptr_t)pluginFolders().c_str();
    case audioMasterBeginEdit:
    case audioMasterEndEdit: return 1;
    default: break;
    }
    HostedVstPlugin* plugin = effect ? static_cast<HostedVstPlugin*>(effect->user) : nullptr;
    return plugin ? plugin->answerHost(opcode, index, value, ptr) : 0;
}
