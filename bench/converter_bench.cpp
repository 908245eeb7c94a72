// The converter page loading a WAVE source: parse, every ACM driver's targets and suggestions,
// the tree filled (the machine's own drivers).
#include <windows.h>

#include <cstring>
#include <string>

#include "bench/bench.h"
#include "bench/bench_page.h"
#include "core/gfile.h"
#include "gui/views/tree_table.h"
#include "tools/converter_window.h"

namespace {
// One second of 16-bit stereo at 44.1 kHz.
bool writeSecondWave(const std::string& path) {
    const u32 bytes = 44100 * 4;
    std::string w = "RIFF";
    auto le32 = [&](u32 v) { w.append(reinterpret_cast<const char*>(&v), 4); };
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 176400 bytes of samples.
    le32(36 + bytes);
    w += "WAVEfmt ";
    le32(16);
    // Each 32-bit rate is split into two words, low half first: 176400 bytes per second become
    // 45328 and 2.
    const u16 pcm[8] = {1, 2, 44100 & 0xFFFF, 44100 >> 16, (44100 * 4) & 0xFFFF, (44100 * 4) >> 16, 4, 16};
    w.append(reinterpret_cast<const char*>(pcm), 16);
    w += "data";
    le32(bytes);
    w.append(bytes, '\0');
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return false;
    bool ok = fileWrite(f, w.data(), (u32)w.size());
    // The close stands first in the condition so that it also runs after a failed write.
    return fileClose(f) && ok;
}

// Answers with the default button at once, so that no message box holds up the run.
i32 quietBox(const MessageBoxDescription* d, GWindow*, const char*) { return (i32)d->defaultButton; }
}  // namespace

RAVO_BENCH(converter) {
    const std::string path = benchFolder() + "\\converter_source.wav";
    if (!writeSecondWave(path)) {
        benchResult("converter: no source", 0, "");
        return;
    }
    {
        BenchPageFrame<ConverterWindow> frame("converter.htm", 760, 620, quietBox);
        ConverterWindow* page = frame.page;
        benchPumpMessages();
        size_t rows = 0;
        double ms = medianMilliseconds([&] {
            // Emptied first so that each timed run loads the source anew; rows keeps the count of
            // the last run.
            page->clearSources();
            page->setFieldText(page->sourceField, path.c_str());
            page->loadSources();
            rows = page->formatTree->rowNodes.size();
        });
        benchGoal("converter: load a 16-bit stereo WAVE source and build its format tree", ms, "ms", 500,
                  rows ? nullptr : "no tree");
    }
}
