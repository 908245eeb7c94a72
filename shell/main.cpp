// Program entry.
#include <windows.h>

#include "app/action_pictures.h"
#include "app/child_windows.h"
#include "app/keyboard_voice.h"
#include "app/options_dialog.h"
#include "app/program_actions.h"
#include "app/program_keys.h"
#include "app/program_texts.h"
#include "app/window_kinds.h"
#include "core/format.h"
#include "core/paths.h"
#include "gui/kernel/application.h"
#include "gui/kernel/window_class.h"
#include "gui/views/box.h"
#include "shell/analyzer_page.h"
#include "shell/converter_page.h"
#include "shell/editor_page.h"
#include "shell/device_pages.h"
#include "shell/fault_path.h"
#include "shell/hand_over.h"
#include "shell/harmonic_page_maker.h"
#include "shell/process_statics.h"
#include "shell/start_failure.h"
#include "shell/program_window.h"
#include "shell/step_table.h"
#include "shell/welcome_page.h"

namespace {
// The product version from the executable's version block.
GString readProductVersion() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path, &ignored);
    GString version;
    // A file without version data gives an empty version.
    if (!size) return version;
    char* block = new char[size];
    void* value = nullptr;
    UINT length = 0;
    // On success value points into block, so the text has to be taken before block is deleted.
    if (GetFileVersionInfoA(path, 0, size, block) &&
        VerQueryValueA(block, "\\StringFileInfo\\040904E4\\ProductVersion", &value, &length) && length)
        stringAssignText(version, static_cast<const char*>(value));
    delete[] block;
    return version;
}

// Registers pages and hooks, reads the command line, hands over to a running instance if there is
// one, and otherwise runs the application between the loading and the release of the process
// statics. Returns 0 when there is nothing to run or the command line was passed on, -1 for a
// failed start, else the application's own code.
int runProgram(HINSTANCE instance, LPSTR commandLine, int show) {
    installFaultPath();
    // The static action and kind records register themselves; these calls keep their files linked.
    (void)programActionCount();
    (void)programWindowKind(KindDefault);
    (void)programKeyCount();
    assignActionPictures();
    installProgramPageFactory();
    registerWelcomePage();
    registerAnalyzerPage();
    registerConverterPage();
    registerEditorPage();
    registerDevicePages();
    registerSpectrumPage();
    installBoxList();
    installKeyboardVoice();
    optionsAppliedHook = notifyEveryPage;

    setProductName("Ravo");
    setVersionText(readProductVersion().c_str());
    programInstance = instance;
    i32 mode = parseCommandLine(commandLine);
    // Leaves before loadProcessStatics, so there is nothing to release here; the same holds for
    // the returns of the hand-over below.
    if (mode == 0) return 0;
    // Only mode 2 tries the hand-over; other modes that are not 0 go straight on to their own run
    // in this process.
    if (mode == 2) {
        HandOver handOver = handOverToRunningInstance(commandLine);
        if (handOver == HandOver::NoDataFolder) {
            // Even a first start cannot run without it: said, and ended as a failed start.
            GString text;
            GString folder = dataFolder();
            stringAppendFormat(text, ravoText(RavoText::DataFolderMissing), folder.c_str());
            reportStartFailure(text.c_str());
            return -1;
        }
        if (handOver == HandOver::Passed) return 0;
        if (handOver == HandOver::NotTaken) {
            reportStartFailure(handOverFailureText(commandLine).c_str());
            return -1;
        }
    }
    loadProcessStatics();
    // The mode chooses the steps, so the table is filled before startApplication;
    // releaseProcessStatics clears it again.
    fillStepTable(mode);
    ansiMode = 0;
    if (mode == 2) prepareNormalRun();
    int code = startApplication(instance, commandLine, show);
    releaseProcessStatics();
    return code;
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    // runProgram has several early returns; keeping them in a function of its own lets each one
    // pass through writeEndNote with its code.
    const int code = runProgram(instance, commandLine, show);
    writeEndNote(code);
    return code;
}
