// The plug-in host against the tests' own plug-in libraries, loaded for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bag_file.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "mm/library_machine.h"
#include "mm/plugin_folder.h"
#include "mm/plugin_host.h"
#include "mm/plugin_state.h"
#include "mm/synth_output.h"
#include "mm/vst_synth_source.h"
#include "tests/mm/fake_wave_out.h"
#include "tests/support/test_plugins.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {

// A failed load is reported as a test failure but does not stop the caller: the object comes back
// either way, so a test that cannot go on without the plug-in has to check isLoaded itself.
std::unique_ptr<HostedVstPlugin> loadTestPlugin(const char* name, i32 rate = 44100, i32 block = 512) {
    std::unique_ptr<HostedVstPlugin> plugin(new HostedVstPlugin);
    EXPECT_TRUE(plugin->load(testPluginPath(name).c_str(), rate, block)) << name;
    return plugin;
}

// The bag holds texts one after another, each closed by a zero byte, with no count. "Unity",
// "Half" and "Double" start at 0, 6 and 11, and the walk ends at 18, the bag's size. The last text
// must have its zero too, or the read would run past the data.
std::vector<std::string> bagTexts(const GBag& bag) {
    std::vector<std::string> texts;
    for (u32 at = 0; at < bag.size;) {
        texts.emplace_back((const char*)bag.data + at);
        at += (u32)texts.back().size() + 1;
    }
    return texts;
}

// Runs the plug-in over frames frames of its outputs (no inputs) and gives them back, planar.
std::vector<std::vector<f32>> runOutputs(VstPlugin& plugin, i32 frames) {
    const i32 outputs = plugin.info().outputCount;
    // Filled with 99 and not with silence, so that a frame the plug-in never wrote cannot pass for
    // a computed 0.
    std::vector<std::vector<f32>> planes(outputs, std::vector<f32>(frames, 99.0f));
    std::vector<f32*> pointers;
    // The pointers are taken once the planes have their final size, since growing a plane
    // afterwards would move its samples. There is one pointer for each output the plug-in reports.
    for (auto& plane : planes) pointers.push_back(plane.data());
    plugin.process(nullptr, pointers.data(), frames);
    return planes;
}

// The three libraries export their entry under different names, given beside each row, and the
// host has to find each of them. The other columns are what the loaded plug-in must report about
// itself.
TEST(PluginHost, EachEntryNameLoadsAndUnloads) {
    struct Case {
        const char* library;
        const char* name;
        i32 inputs, outputs, parameters, programs;
        bool synth, editor;
    } cases[] = {
        {"gain_plugin", "Test Gain", 2, 2, 2, 3, false, true},    // VSTPluginMain
        {"pass_plugin", "Test Pass", 8, 8, 0, 2, false, false},   // main
        {"synth_plugin", "Test Synth", 0, 2, 1, 1, true, false},  // MAIN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // Counts are compared with the value before the load, not with fixed numbers, so plug-ins
        // left loaded elsewhere would not disturb the test.
        const i32 loadedBefore = loadedPluginCount();
        auto plugin = loadTestPlugin(c.library, 48000, -1);
        ASSERT_TRUE(plugin->isLoaded());
        EXPECT_STREQ(plugin->name(), c.name);
        EXPECT_EQ(plugin->info().inputCount, c.inputs);
        EXPECT_EQ(plugin->info().outputCount, c.outputs);
        EXPECT_EQ(plugin->info().parameterCount, c.parameters);
        EXPECT_EQ(plugin->info().programCount, c.programs);
        EXPECT_EQ(plugin->info().vendorVersion, 7);
        EXPECT_EQ(plugin->info().uniqueId, 0x52617654);
        EXPECT_EQ(plugin->isSynth(), c.synth);
        EXPECT_EQ(plugin->hasEditor(), c.editor);
        EXPECT_EQ(plugin->sampleRate(), 48000);
        EXPECT_EQ(plugin->blockSize(), 48000) << "a negative block size gives one second";
        // The effect record carries a pointer back to the host's object. A callback receives the
        // record alone, so this is the way from a plug-in's question to the object that can answer
        // it.
        EXPECT_EQ(plugin->effectRecord()->user, plugin.get());
        EXPECT_EQ(loadedPluginCount(), loadedBefore + 1);
        // A second load succeeds at once and ignores its arguments: the rate stays 48000 although
        // 8000 was passed, and the null path does no harm.
        EXPECT_TRUE(plugin->load(nullptr, 8000, 64)) << "already loaded";
        EXPECT_EQ(plugin->sampleRate(), 48000);
        plugin->unload();
        EXPECT_FALSE(plugin->isLoaded());
        EXPECT_EQ(plugin->sampleRate(), -1);
        EXPECT_EQ(loadedPluginCount(), loadedBefore);
    }
}

// The files fail at different stages: some cannot be loaded as libraries at all, others load but
// give no usable plug-in. In every case the object must end as if load had never been called, with
// no effect record and the loaded count back where it was.
TEST(PluginHost, LibrariesThatAreNoPluginsAreRefused) {
    TempDir dir;
    dir.write("junk.dll", "this is no library");
    const std::string cases[] = {testPluginPath("wrong_magic_plugin"), testPluginPath("no_entry_plugin"),
                                 testPluginPath("broken_open_plugin"), dir.file("junk.dll"),
                                 dir.file("missing.dll")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const i32 loadedBefore = loadedPluginCount();
        HostedVstPlugin plugin;
        EXPECT_FALSE(plugin.load(path.c_str(), 44100, 512));
        EXPECT_FALSE(plugin.isLoaded());
        EXPECT_EQ(plugin.effectRecord(), nullptr);
        EXPECT_EQ(loadedPluginCount(), loadedBefore);
        // The refusal text is kept for a file turned away before it is loaded, as for the wrong
        // architecture. These failures leave it empty, so the return value of load is the sign to
        // go by.
        EXPECT_EQ(plugin.refusal().length, 0u) << "no refusal before loading";
    }
}

TEST(PluginHost, APluginOfTheOtherArchitectureIsRefusedBeforeLoading) {
    const std::string path = testPluginPath("other_arch_plugin");
    const bool ownIs32 = sizeof(void*) == 4;
    // The machine type is read for a library this process could not load, so the answer has to
    // come from the file and not from a loaded module. Which type counts as foreign depends on how
    // the tests were built.
    EXPECT_EQ(libraryMachineType(path.c_str()), ownIs32 ? machineX64 : machineX86);
    EXPECT_EQ(libraryMachineType(testPluginPath("pass_plugin").c_str()), ownMachineType());

    HostedVstPlugin plugin;
    EXPECT_FALSE(plugin.load(path.c_str(), 44100, 512));
    EXPECT_FALSE(plugin.isLoaded());
    // Windows finds no module of that name in the process, which shows that load gave up on the
    // machine type and did not merely try the library and fail.
    EXPECT_EQ(GetModuleHandleA("other_arch_plugin.dll"), nullptr) << "never loaded";
    const std::string expected = "The plug-in \"" + path + "\" is built for " +
                                 (ownIs32 ? "64-bit x64 (machine type 0x8664); this program loads 32-bit x86"
                                          : "32-bit x86 (machine type 0x014C); this program loads 64-bit x64") +
                                 " plug-ins only";
    EXPECT_EQ(plugin.refusal().c_str(), expected);

    // The same object loads a plug-in of its own architecture afterwards, and the refusal is gone.
    EXPECT_TRUE(plugin.load(testPluginPath("pass_plugin").c_str(), 44100, 512));
    EXPECT_EQ(plugin.refusal().length, 0u);
    plugin.unload();
}

// Nine entries go into the folder and two may come out. The rest fail on the file name, the
// architecture, the contents or the plug-in's own start, and none of them may stop the scan or be
// left loaded.
TEST(PluginHost, ScanListsThePluginsOfTheFolderAndSkipsTheRest) {
    TempDir dir;
    copyTestPlugin(dir, "gain_plugin", "gain.dll");
    copyTestPlugin(dir, "synth_plugin", "synth.vst3");
    copyTestPlugin(dir, "pass_plugin", "pass.txt");  // not a plug-in file name
    copyTestPlugin(dir, "wrong_magic_plugin", "magic.dll");
    copyTestPlugin(dir, "no_entry_plugin", "noentry.dll");
    copyTestPlugin(dir, "broken_open_plugin", "crashes.dll");
    copyTestPlugin(dir, "other_arch_plugin", "other.dll");
    // The text starts with the two letters that open a Windows executable, so a check of those
    // alone would let it through; the file ends before any of the headers that should follow.
    dir.write("junk.dll", "MZ but nothing more");
    // A directory whose name matches the search for libraries. It is empty, and so serves below as
    // the folder of the second scan.
    CreateDirectoryA(dir.file("folder.dll").c_str(), nullptr);

    const i32 loadedBefore = loadedPluginCount();
    scanPlugins(dir.path().c_str());
    std::vector<std::string> names;
    for (u32 i = 0; i < vstPluginList().count; ++i) {
        // Listed plug-ins are left unloaded: the scan keeps the object and its path, and a later
        // load with a null path opens the library from there.
        EXPECT_FALSE(vstPluginAt(i)->isLoaded());
        names.push_back(static_cast<HostedVstPlugin*>(vstPluginAt(i))->path().c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{dir.file("gain.dll"), dir.file("synth.vst3")}))
        << "the .dll files first, then the .vst3 files";
    EXPECT_EQ(loadedPluginCount(), loadedBefore);
    EXPECT_FALSE(pluginIdleTimerActive()) << "the scan makes no idle timer";

    // A second scan replaces the list.
    scanPlugins(dir.file("folder.dll").c_str());
    EXPECT_EQ(vstPluginList().count, 0u);
    // The list is shared by the whole process, so it is emptied here and does not reach the tests
    // that follow.
    destroyPlugins();
}

// Deletes the stored setting before dropping the copy in memory. A reset alone would not do, as
// the next call of pluginFolders would read the file again and bring the old folder back.
void removeFolderFile() {
    GString path = dataFolder();
    pathJoin(path, "pluginsdir.dir");
    deleteFile(path.c_str());
    resetPluginFolders();
}

TEST(PluginHost, TheFolderComesFromTheDataFolderOrItsFile) {
    ensureDataFolder();
    removeFolderFile();
    GString expected = dataFolder();
    pathJoin(expected, "plugins");
    EXPECT_STREQ(pluginFolders().c_str(), expected.c_str());

    TempDir dir;
    copyTestPlugin(dir, "pass_plugin", "pass.dll");
    setPluginFolders(dir.path().c_str());
    // Setting the folder also scans it: the one plug-in copied there is listed without a call of
    // scanPlugins.
    EXPECT_EQ(vstPluginList().count, 1u);
    GString stored;
    ASSERT_TRUE(readDataFile("pluginsdir.dir", stored));
    GString normalised(dir.path().c_str());
    // The stored path is the normalised form of the one passed in, so the expected text has to go
    // through the same function before the two are compared.
    normalizePath(normalised);
    EXPECT_STREQ(stored.c_str(), normalised.c_str());
    resetPluginFolders();
    EXPECT_STREQ(pluginFolders().c_str(), normalised.c_str()) << "read back from the file";

    destroyPlugins();
    // Leaves no setting behind that would point later tests at this test's temporary folder.
    removeFolderFile();
}

TEST(PluginHost, HostCallbackAnswers) {
    auto plugin = loadTestPlugin("gain_plugin", 22050, 256);
    AEffect* e = plugin->effectRecord();
    char text[64];
    // Asks as the plug-in would, through the static callback and with its own effect record.
    // Arguments an opcode does not use stay zero.
    auto ask = [&](i32 opcode, i32 index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return vstHostCallback(e, opcode, index, value, ptr, 0.0f);
    };
    EXPECT_EQ(ask(audioMasterVersion), 2400);
    EXPECT_EQ(ask(audioMasterCurrentId), 0);
    EXPECT_EQ(ask(audioMasterGetSampleRate), 22050);
    EXPECT_EQ(ask(audioMasterGetBlockSize), 256);
    // The answer depends on the calling thread: 1 here, and 2 when a worker thread asks, as the
    // test of the faulting plug-in shows.
    EXPECT_EQ(ask(audioMasterGetCurrentProcessLevel), 1) << "asked on the interface thread";
    EXPECT_EQ(ask(audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, pluginHostVendor);
    EXPECT_LE(strlen(pluginHostVendor), 20u);
    EXPECT_EQ(ask(audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Ravo / VUZO Zivodar");
    EXPECT_EQ(ask(audioMasterGetVendorVersion), 1);
    EXPECT_EQ(ask(audioMasterGetLanguage), 1);
    EXPECT_EQ(ask(audioMasterBeginEdit), 1);
    EXPECT_EQ(ask(audioMasterEndEdit), 1);
    EXPECT_EQ(ask(audioMasterProcessEvents), 1);
    EXPECT_EQ(ask(audioMasterIdle), 0);
    // The returned number is a pointer to the folder text, cast to an integer because the callback
    // has a single result type.
    EXPECT_STREQ((const char*)ask(audioMasterGetDirectory), pluginFolders().c_str());
    EXPECT_EQ(ask(99), 0) << "an opcode outside the table";

    for (const char* yes : {"supplyIdle", "acceptIOChanges", "sizeWindow", "startStopProcess"})
        EXPECT_EQ(ask(audioMasterCanDo, 0, 0, (void*)yes), 1) << yes;
    // Names are matched exactly: a small letter for a capital or one blank at the end is enough
    // for a 0.
    for (const char* no : {"supplyidle", "sendVstEvents", "sizeWindow ", ""})
        EXPECT_EQ(ask(audioMasterCanDo, 0, 0, (void*)no), 0) << no;

    // A plug-in changes its channel counts in its own record and then reports it. The host copies
    // them to its info during that call, so info must not be taken as fixed after loading.
    e->numInputs = 1;
    e->numOutputs = 4;
    EXPECT_EQ(ask(audioMasterIOChanged), 1);
    EXPECT_EQ(plugin->info().inputCount, 1);
    EXPECT_EQ(plugin->info().outputCount, 4);
    // Back to two and two before processing, because the arrays below hold just two inputs and two
    // outputs and the counts tell how many pointers may be read.
    e->numInputs = e->numOutputs = 2;
    ask(audioMasterIOChanged);

    // The time info: the frame count, the rate, and each item asked for with its flag.
    plugin->resume();
    std::vector<f32> left(441), right(441), in(441);
    f32* ins[] = {in.data(), in.data()};
    f32* outs[] = {left.data(), right.data()};
    plugin->process(ins, outs, 441);
    // The value argument is a mask of the items wanted, and the flags of the answer name those
    // that were filled in. At 120 beats a minute 441 frames of 22050 a second are 0.02 seconds, or
    // 0.04 quarter notes.
    const VstTimeInfo* time = (const VstTimeInfo*)ask(audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->samplePos, 441.0);
    EXPECT_EQ(time->sampleRate, 22050.0);
    EXPECT_EQ(time->flags, kVstTempoValid | kVstPpqPosValid);
    EXPECT_EQ(time->tempo, 120.0);
    EXPECT_DOUBLE_EQ(time->ppqPos, 441.0 / 22050.0 / 60.0 * 120.0);
    // The flags follow the new request and keep nothing of the last one: tempo and position, valid
    // a moment ago, are no longer marked.
    time = (const VstTimeInfo*)ask(audioMasterGetTime, 0, kVstTimeSigValid | kVstNanosValid);
    EXPECT_EQ(time->flags, kVstTimeSigValid | kVstNanosValid);
    EXPECT_EQ(time->timeSigNumerator, 4);
    EXPECT_EQ(time->timeSigDenominator, 4);
    EXPECT_GT(time->nanoSeconds, 0.0);

    // Without an object, what needs one answers 0.
    AEffect bare{};
    EXPECT_EQ(vstHostCallback(&bare, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(vstHostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(vstHostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
}

// The test instrument writes the key divided by 128 to its left output and minus the length of the
// processing call divided by 4096 to its right one, so the samples themselves show how the host
// cut up the work.
TEST(PluginHost, ProcessingIsSplitAtEveryEvent) {
    // At 1000 frames a second a millisecond is a frame.
    auto plugin = loadTestPlugin("synth_plugin", 1000, 64);
    plugin->resume();
    PluginEvent note{};
    note.time = 100;
    note.status = 0x90;
    note.data1 = 60;
    note.data2 = 100;
    plugin->scheduleEvents(&note, 1, false);
    auto out = runOutputs(*plugin, 256);
    std::vector<i32> calls;  // the length of the processing call of each frame
    // Undoes that scaling: a call of 64 frames gives -64 / 4096, which times -4096 is 64 again.
    // The added half rounds to the nearest whole number, as the cast alone would cut off.
    for (f32 v : out[1]) calls.push_back((i32)(-v * 4096.0f + 0.5f));
    std::vector<i32> expected;
    // Each length is entered once for every frame of its call. The block size caps a call at 64,
    // the event at frame 100 ends the second after 36, and the last takes what is left: 64 + 36 +
    // 64 + 64 + 28 = 256.
    for (i32 n : {64, 36, 64, 64, 28}) expected.insert(expected.end(), n, n);
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(out[0][99], 0.0f);
    EXPECT_EQ(out[0][100], 60.0f / 128.0f) << "the note sounds from its own frame";
    EXPECT_EQ(plugin->currentFrame(), 256u);
}

// The three calls come without any processing between them, so all fall on frame 0. Each is moved
// to the frame after the one queued before it, which keeps their order and gives every note a
// frame of its own to sound in.
TEST(PluginHost, NotesAtOneMomentReachConsecutiveFrames) {
    auto plugin = loadTestPlugin("synth_plugin", 1000, 64);
    plugin->resume();
    plugin->noteOn({0, 4}, 32767.0);  // C4: key 60
    plugin->noteOn({4, 4}, 16000.0);  // E4: key 64
    plugin->noteOff({0, 4});
    // A reference to the live queue, not a copy: the checks after clearEvents read the new
    // contents through the same name.
    const auto& queue = plugin->queuedEvents();
    ASSERT_EQ(queue.count, 3u);
    EXPECT_EQ(queue[0].time, 0u);
    EXPECT_EQ(queue[1].time, 1u);
    EXPECT_EQ(queue[2].time, 2u);
    EXPECT_EQ(queue[0].data2, 127);
    EXPECT_EQ(queue[1].data2, 62);  // 16000 / 32767 x 127, truncated
    EXPECT_EQ(queue[2].status, 0x80);
    EXPECT_EQ(queue[2].data2, 64);
    auto out = runOutputs(*plugin, 4);
    // Frame 0 plays key 60 and frame 1 key 64. The release at frame 2 silences the output although
    // key 64 was not the one released, so the zeros tell of the test instrument and not of the
    // host.
    EXPECT_EQ(out[0], (std::vector<f32>{60 / 128.0f, 64 / 128.0f, 0.0f, 0.0f}));

    // Keys and velocities are held to 1..127; all notes off is a controller message.
    plugin->clearEvents();
    // Octave -1 would give key 0 and octave 10 key 143, both outside the range. The lowest
    // velocity is 1 and not 0 because MIDI reads a note-on of velocity 0 as a note-off.
    plugin->noteOn({0, -1}, 0.0);
    plugin->noteOn({11, 10}, 1e9);
    plugin->allNotesOff();
    ASSERT_EQ(queue.count, 3u);
    EXPECT_EQ(queue[0].data1, 1);
    EXPECT_EQ(queue[0].data2, 1);
    EXPECT_EQ(queue[1].data1, 127);
    EXPECT_EQ(queue[1].data2, 127);
    EXPECT_EQ(queue[2].status, 0xB0);
    EXPECT_EQ(queue[2].data1, 0x78);
    EXPECT_EQ(queue[0].time, 4u) << "queued at the current frame";
}

TEST(PluginHost, ScheduledTimesBecomeStrictlyIncreasingFrames) {
    auto plugin = loadTestPlugin("synth_plugin", 44100, 64);
    plugin->resume();
    // Moves the frame count to 10 first. If scheduling did not start it afresh, the first event
    // would land on 230 and not on 220.
    runOutputs(*plugin, 10);
    PluginEvent events[3] = {};
    events[0].time = 5;  // 220.5 frames: 220
    events[1].time = 5;
    // Earlier than the two before it: 1 ms is frame 44, but the queue must keep rising, so the
    // event is put at 222, right after its predecessor.
    events[2].time = 1;
    plugin->scheduleEvents(events, 3, false);
    const auto& queue = plugin->queuedEvents();
    ASSERT_EQ(queue.count, 3u);
    EXPECT_EQ(queue[0].time, 220u) << "the frame count starts afresh";
    EXPECT_EQ(queue[1].time, 221u);
    EXPECT_EQ(queue[2].time, 222u);
    runOutputs(*plugin, 300);
    // With true the queue and the frame count are kept. The three events already played are still
    // in the queue, which is why the new one is the fourth. It needs no shifting, as 344 lies
    // beyond 222.
    plugin->scheduleEvents(events + 2, 1, true);
    ASSERT_EQ(queue.count, 4u);
    EXPECT_EQ(queue[3].time, 300u + 44u) << "kept events, times counted from the current frame";
}

// A new rate is the one the plug-in is asked about and schedules in; it stays on when it was on.
TEST(PluginHost, ANewSampleRate) {
    auto plugin = loadTestPlugin("synth_plugin", 8000, 64);
    plugin->resume();
    plugin->setSampleRate(44100);
    EXPECT_EQ(plugin->sampleRate(), 44100);
    EXPECT_EQ(vstHostCallback(plugin->effectRecord(), audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    PluginEvent note{};
    note.time = 10;
    note.status = 0x90;
    note.data1 = 60;
    plugin->scheduleEvents(&note, 1, false);
    // 10 ms are 441 frames at the new rate; the old 8000 would have given 80.
    EXPECT_EQ(plugin->queuedEvents()[0].time, 441u);
    auto out = runOutputs(*plugin, 442);
    EXPECT_EQ(out[0][441], 60.0f / 128.0f) << "still processing";
    // A rate that is not positive is ignored and the last good one stays in force.
    for (i32 bad : {0, -1}) {
        plugin->setSampleRate(bad);
        EXPECT_EQ(plugin->sampleRate(), 44100);
    }
    plugin->unload();
    plugin->setSampleRate(8000);
    EXPECT_EQ(plugin->sampleRate(), -1) << "nothing to tell while not loaded";
}

TEST(PluginHost, ProgramsAndParameters) {
    auto gain = loadTestPlugin("gain_plugin");
    GBag names;
    gain->getProgramNames(names);
    EXPECT_EQ(bagTexts(names), (std::vector<std::string>{"Unity", "Half", "Double"}));

    // A plug-in that names only its current program is walked through its programs.
    auto pass = loadTestPlugin("pass_plugin");
    pass->setProgram(1);
    // The bag is used a second time without being cleared, so getProgramNames has to replace its
    // contents: only two names are expected and none of the three from before.
    pass->getProgramNames(names);
    EXPECT_EQ(bagTexts(names), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(pass->getProgram(), 1) << "the program current before";

    gain->setProgram(2);
    EXPECT_EQ(gain->getProgram(), 2);
    // Choosing a program also sets the parameters. This plug-in shows twice the stored value as
    // its gain, so 1.0 belongs to "Double" and the 0.25 set below reads as "0.50 x".
    EXPECT_EQ(gain->getParameter(0), 1.0f);
    gain->setParameter(0, 0.25f);
    EXPECT_EQ(gain->getParameter(0), 0.25f);
    GString text;
    gain->getParameterText(0, text);
    EXPECT_STREQ(text.c_str(), "0.50 x");
    gain->getParameterText(1, text);
    EXPECT_STREQ(text.c_str(), "0") << "no label, no blank";
    gain->getParameterName(1, text);
    EXPECT_STREQ(text.c_str(), "Idles");
    gain->getParameterName(2, text);
    EXPECT_STREQ(text.c_str(), "") << "beyond the parameter count the plug-in is not asked";
    // The host checks the index itself and drops the call. Were it passed on, the plug-in would
    // fault and be shut off for the rest of the test.
    gain->setParameter(5, 1.0f);  // the test plug-in faults on an index it does not have
    EXPECT_EQ(gain->getParameter(5), 0.0f);
    EXPECT_FALSE(gain->faulted());

    gain->describe(text);
    EXPECT_NE(strstr(text.c_str(), "Has an editor: yes\n"), nullptr) << text.c_str();
    EXPECT_NE(strstr(text.c_str(), "Processes in place: yes\n"), nullptr);
    EXPECT_NE(strstr(text.c_str(), "Instrument: no\n"), nullptr);
    EXPECT_NE(strstr(text.c_str(), "Processes double precision: no\n"), nullptr);
}

// The state is a four-byte program number followed by one four-byte float for each parameter, in
// memory order and without a count, so the number of values follows from the length. The tail adds
// odd bytes at the end for the malformed cases.
std::string stateBytes(u32 program, const std::vector<f32>& values, u32 tail = 0) {
    std::string bytes((const char*)&program, 4);
    for (f32 v : values) bytes.append((const char*)&v, 4);
    bytes.append(tail, '\0');
    return bytes;
}

void fillBag(GBag& bag, const std::string& bytes) {
    bagAllocate(bag, (u32)bytes.size());
    memcpy(bag.data, bytes.data(), bytes.size());
}

TEST(PluginHost, StateIsReadAndWrittenAsProgramAndParameters) {
    auto gain = loadTestPlugin("gain_plugin");
    gain->setProgram(1);
    gain->setParameter(0, 0.75f);
    GBag bag;
    gain->getState(bag);
    // The second parameter is the plug-in's own idle count, which the test does not set, so its
    // value is read and not assumed.
    const f32 idles = gain->getParameter(1);
    EXPECT_EQ(std::string((const char*)bag.data, bag.size), stateBytes(1, {0.75f, idles}));

    struct Case {
        const char* name;
        std::string bytes;
        bool throws;
        i32 program;
        f32 gain;
    } cases[] = {
        {"program and both parameters", stateBytes(2, {0.125f, 0.0f}), false, 2, 0.125f},
        {"fewer values set only those", stateBytes(0, {}), false, 0, 0.5f},
        {"more values than parameters stop at the count", stateBytes(1, {0.3f, 0.0f, 1.0f, 1.0f, 1.0f}), false, 1,
         0.3f},
        {"a trailing part of two bytes", stateBytes(2, {0.2f}, 2), true, 2, 0.2f},
        {"too short for the program", std::string(3, '\0'), true, 0, 0.5f},
    };
    // setState applies values as it reads them. The case with two odd bytes still throws, but with
    // program 2 and gain 0.2 already set, while three bytes fail before the program is known and
    // change nothing. A caller that catches the exception may therefore hold a half-applied state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same program, so a value left by the case before cannot pass
        // for one that was read.
        gain->setProgram(0);  // gain 0.5
        fillBag(bag, c.bytes);
        bool threw = false;
        try {
            gain->setState(bag);
        } catch (GBagException&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(gain->getProgram(), c.program);
        EXPECT_EQ(gain->getParameter(0), c.gain);
        EXPECT_FALSE(gain->faulted()) << "no index beyond the parameter count reached the plug-in";
    }
}

TEST(PluginHost, StateFilesBesideTheLibrary) {
    TempDir dir;
    const std::string path = copyTestPlugin(dir, "gain_plugin", "gain.dll");
    {
        HostedVstPlugin plugin;
        ASSERT_TRUE(plugin.load(path.c_str(), 44100, 512));
        EXPECT_FALSE(plugin.loadState()) << "no file yet";
        EXPECT_EQ(plugin.getParameter(0), 0.5f) << "left as it was";
        plugin.setProgram(2);
        plugin.setParameter(0, 0.625f);
        ASSERT_TRUE(plugin.saveState());
    }
    const std::string bytes = dir.read("gain.dll.save.info");
    // Twelve bytes of file header, then the state: four for the program and four for each of the
    // two parameters.
    ASSERT_EQ(bytes.size(), 12u + 12u);
    // The length is given because the text holds zero bytes, at which the string would otherwise
    // end. The tag comes first and then version 1 with its lowest byte first.
    EXPECT_EQ(bytes.substr(0, 8), std::string("PLGS\x01\0\0\0", 8));
    {
        // A new object, so the program and the gain can have come from nowhere but the file.
        HostedVstPlugin plugin;
        ASSERT_TRUE(plugin.load(path.c_str(), 44100, 512));
        ASSERT_TRUE(plugin.loadState());
        EXPECT_EQ(plugin.getProgram(), 2);
        EXPECT_EQ(plugin.getParameter(0), 0.625f);

        // Foreign and short files are refused quietly and change nothing.
        GBag other;
        fillBag(other, stateBytes(1, {0.1f}));
        // The contents would make a valid state; the foreign tag alone has to get the file
        // refused.
        ASSERT_TRUE(saveBagFile(pluginStatePath(path.c_str()).c_str(), other, bagFileTag("OPTS"), 1));
        EXPECT_FALSE(plugin.loadState());
        // Here the tag is right but three bytes are left over. setState would set program 1 and
        // gain 0.1 before it threw, so loadState has to find the fault before it applies anything.
        fillBag(other, stateBytes(1, {0.1f}, 3));
        ASSERT_TRUE(saveBagFile(pluginStatePath(path.c_str()).c_str(), other, bagFileTag("PLGS"), 1));
        EXPECT_FALSE(plugin.loadState());
        EXPECT_EQ(plugin.getProgram(), 2);
        EXPECT_EQ(plugin.getParameter(0), 0.625f);
    }
}

// A plain window that holds a plug-in editor.
class EditorWindow : public PluginEditorHost {
public:
    EditorWindow() {
        window = CreateWindowA("STATIC", "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    }
    ~EditorWindow() { DestroyWindow(window); }
    void* nativeWindow() override { return window; }
    // Notes the size asked for and applies it to the whole window, frame included. The test
    // compares the noted numbers, which do not depend on the frame.
    void resizeEditor(i32 w, i32 h) override {
        width = w;
        height = h;
        SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    }
    void refreshEditor() override { ++refreshes; }

    // The plug-in puts a child window into the host's and writes its count of editor idle calls
    // there. An empty text means that there is no child, as before opening and after closing.
    std::string editorText() {
        HWND child = GetWindow(window, GW_CHILD);
        char text[64] = {};
        if (child) GetWindowTextA(child, text, sizeof text);
        return text;
    }

    HWND window;
    i32 width = 0, height = 0, refreshes = 0;
};

TEST(PluginHost, EditorAndIdleTimer) {
    TempDir dir;
    copyTestPlugin(dir, "gain_plugin", "gain.dll");
    scanPlugins(dir.path().c_str());
    ASSERT_EQ(vstPluginList().count, 1u);
    HostedVstPlugin* plugin = static_cast<HostedVstPlugin*>(vstPluginAt(0));
    // The idle timer comes with the first loaded plug-in and goes with the last, so the checks of
    // it hold only if nothing else is loaded.
    ASSERT_EQ(loadedPluginCount(), 0);
    ASSERT_TRUE(plugin->load(nullptr, 44100, 512));
    EXPECT_TRUE(pluginIdleTimerActive()) << "made by the first load";

    i32 width = 0, height = 0;
    plugin->getEditorSize(&width, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 120);
    EditorWindow editor;
    plugin->openEditor(&editor);
    EXPECT_TRUE(plugin->isEditorOpen());
    EXPECT_EQ(editor.width, 200) << "the plug-in's size request reached the window";
    EXPECT_EQ(editor.height, 120);
    EXPECT_EQ(editor.editorText(), "edit idle 0");
    vstHostCallback(plugin->effectRecord(), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor.refreshes, 1);

    // Idle calls go on while the plug-in answers 1 to them.
    EXPECT_FALSE(plugin->needsIdle());
    plugin->resume();
    EXPECT_TRUE(plugin->needsIdle()) << "asked for when switched on";
    GString idles;
    // One call of idle serves two things. The plug-in's own idle call stops once it no longer
    // answers 1, here after the third, while the open editor is idled all five times.
    for (int i = 0; i < 5; ++i) plugin->idle();
    plugin->getParameterDisplay(1, idles);
    EXPECT_STREQ(idles.c_str(), "3");
    EXPECT_FALSE(plugin->needsIdle());
    EXPECT_EQ(editor.editorText(), "edit idle 5");

    // The idle timer idles the listed plug-in; its ticks are taken here by the plug-in's own call
    // for idle time, which hands pending timer messages on.
    const DWORD deadline = GetTickCount() + stuckWaitMs();
    while (editor.editorText() == "edit idle 5" && GetTickCount() < deadline) {
        // Waiting only wakes the thread when a timer message is due and does not take the message.
        // The callback below dispatches it, so without that call the text would never change. The
        // 200 ms bound lets the deadline be checked even if no timer fires.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_TIMER);
        vstHostCallback(plugin->effectRecord(), audioMasterIdle, 0, 0, nullptr, 0.0f);
    }
    EXPECT_NE(editor.editorText(), "edit idle 5");

    plugin->unload();
    EXPECT_FALSE(plugin->isEditorOpen()) << "unloading closes the editor";
    EXPECT_EQ(GetWindow(editor.window, GW_CHILD), nullptr);
    EXPECT_FALSE(pluginIdleTimerActive()) << "removed with the last loaded plug-in";
    destroyPlugins();
}

TEST(PluginHost, AFaultingPluginIsContained) {
    auto plugin = loadTestPlugin("broken_plugin");
    ASSERT_TRUE(plugin->isLoaded());
    plugin->resume();
    std::vector<f32> a(64), b(64);
    // The same buffers serve as input and output, so the call is made in place.
    f32* ins[] = {a.data(), b.data()};
    f32* outs[] = {a.data(), b.data()};
    plugin->process(ins, outs, 64);
    EXPECT_TRUE(plugin->faulted());
    EXPECT_FALSE(plugin->isLoaded()) << "a faulted plug-in reads as unloaded";
    plugin->process(ins, outs, 64);  // not called again
    plugin->unload();

    // Faults on the next load are contained again.
    ASSERT_TRUE(plugin->load(nullptr, 44100, 512));
    EXPECT_FALSE(plugin->faulted());
    plugin->setParameter(0, 0.5f);
    EXPECT_TRUE(plugin->faulted());
    plugin->unload();

    // On a worker thread, where the Editor's background job runs the effect.
    ASSERT_TRUE(plugin->load(nullptr, 44100, 512));
    plugin->resume();
    intptr_t level = 0;
    std::thread worker([&] {
        level = vstHostCallback(plugin->effectRecord(), audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
        plugin->process(ins, outs, 64);
    });
    // The join has to come before the checks, as level and the fault mark are written on the
    // worker.
    worker.join();
    EXPECT_EQ(level, 2) << "asked off the interface thread";
    EXPECT_TRUE(plugin->faulted());
    plugin->unload();

    // The host keeps working afterwards.
    auto gain = loadTestPlugin("gain_plugin");
    gain->resume();
    std::vector<f32> in(4, 0.25f), out(4);
    f32* gi[] = {in.data(), in.data()};
    f32* go[] = {out.data(), out.data()};
    gain->process(gi, go, 4);
    // The plug-in starts with its "Unity" program, so the samples come through unchanged. A fault
    // in one plug-in has left the host able to run another.
    EXPECT_EQ(out, std::vector<f32>(4, 0.25f));
}

// An instrument unloaded while the synthesizer's worker plays it: no processing call reaches the
// plug-in once it has begun to close.
TEST(PluginHost, UnloadingAnInstrumentWhileItPlaysStopsItsCallsFirst) {
    // Held here, so that its counter can be read after the host frees it.
    HMODULE library = LoadLibraryA(testPluginPath("synth_plugin").c_str());
    ASSERT_NE(library, nullptr);
    typedef long (*Counter)();
    // The host's own load of this file yields the same module, so the counter read here is the one
    // its plug-in raises.
    Counter callsAfterClose = (Counter)(void*)GetProcAddress(library, "callsAfterClose");
    ASSERT_NE(callsAfterClose, nullptr);
    // The counter belongs to the library and is never reset here, so the difference at the end is
    // what counts.
    const long before = callsAfterClose();

    FakeWaveOut fake;  // returns every buffer at once: the worker mixes without pause
    TestEntry entry;
    SynthOutput synth(&entry, BufferSettings{4, 20, 4}, 2);
    fake.attach(synth);
    synth.users = 1;
    ASSERT_TRUE(synth.clearSources(true));
    // Whether unload meets the worker in the middle of a call is a matter of timing, so it is
    // tried several times.
    for (int round = 0; round < 5; ++round) {
        auto plugin = loadTestPlugin("synth_plugin", 44100, 64);
        plugin->resume();
        plugin->noteOn({0, 4}, 20000.0);
        VstSynthSource* source = new VstSynthSource(plugin.get());
        synth.addSource(source, false);
        // The worker adds to the list while the test reads its size, so the size is taken under
        // the lock.
        auto writes = [&] {
            std::lock_guard<std::mutex> hold(fake.lock());
            return fake.written.size();
        };
        size_t seen = writes();
        // At least five more buffers must go out with the source in place, which ensures that the
        // worker is busy with the instrument when unload is called.
        ASSERT_TRUE(fake.waitUntil([&] { return fake.written.size() > seen + 4; }));
        plugin->unload();
        seen = writes();
        // The worker gets the same time again after the unload, enough to make a forbidden call if
        // it still could, and to notice that the source has ended.
        ASSERT_TRUE(fake.waitUntil([&] { return fake.written.size() > seen + 4; }));
        EXPECT_EQ(synth.sourceCount(), 0u) << "an unloaded instrument ends its source";
        // Deleted once the synthesizer has let go of it and before the plug-in object goes at the
        // end of the round, since the source holds a plain pointer to that object.
        delete source;
    }
    // The worker is stopped before the counter is read, so no late call can be missed.
    synth.stopAndWait(false);
    EXPECT_EQ(callsAfterClose() - before, 0);
    FreeLibrary(library);
}

}  // namespace

namespace {

// Reports its own deletion through a flag, which must outlive it. The release countdown takes
// ownership of the object, so the flag is the test's only view of when that happens.
struct Marker : GCommonObject {
    explicit Marker(bool* gone) : gone(gone) {}
    ~Marker() override { *gone = true; }
    bool* gone;
};

TEST(VstSynthSource, InstrumentFramesAreInterleaved) {
    auto plugin = loadTestPlugin("synth_plugin", 1000, 64);
    plugin->resume();
    plugin->noteOn({0, 4}, 20000.0);
    {
        VstSynthSource source(plugin.get());
        EXPECT_EQ(source.encoding(), 4u);
        EXPECT_EQ(source.channels(), 2u);
        EXPECT_EQ(source.gain(), 32768.0);
        EXPECT_FALSE(source.fadingOut());
        std::vector<f32> frames(2 * 6, 99.0f);
        ASSERT_EQ(source.readFrames(frames.data(), 6), 6u);
        for (u32 f = 0; f < 6; ++f) {
            // The planar outputs become left and right pairs: frame f is at 2f and 2f + 1. The
            // right value also shows that all six frames were made in one processing call.
            EXPECT_EQ(frames[2 * f], 60.0f / 128.0f) << "left of frame " << f;
            EXPECT_EQ(frames[2 * f + 1], -6.0f / 4096.0f) << "right of frame " << f;
        }

        // The release countdown deletes what it guards once its frames have been read.
        bool gone = false;
        // Of the ten frames six are read first, which leaves four and keeps the object; the next
        // four bring the countdown to zero and delete it.
        source.setRelease(10, new Marker(&gone));
        source.readFrames(frames.data(), 6);
        EXPECT_FALSE(gone);
        source.readFrames(frames.data(), 4);
        EXPECT_TRUE(gone);

        // Rewinding sets the frame count back to 0 and leaves the plug-in switched on, ready to be
        // read again.
        EXPECT_TRUE(source.rewind());
        EXPECT_TRUE(plugin->isActive());
        EXPECT_EQ(plugin->currentFrame(), 0u);
    }
    EXPECT_FALSE(plugin->isActive()) << "the source suspends the plug-in when it goes";
    // A source without a plug-in is allowed and delivers no frames, which is also how a source
    // reports its end.
    VstSynthSource none(nullptr);
    f32 frame[2];
    EXPECT_EQ(none.readFrames(frame, 1), 0u);
}

}  // namespace
