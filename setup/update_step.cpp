/*
 * Ties the update check to the program's start and quit: start clears leftover files, loads the
 * stored state and launches the worker, and onQuit undoes this in reverse. The checker is
 * reachable through updateChecker only between the two.
 */
#include "setup/update_step.h"

#include <windows.h>

#include "core/gfile.h"
#include "core/paths.h"
#include "setup/install_record.h"
#include "setup/update_dialog.h"

#ifndef RAVO_UPDATE_HOST
#define RAVO_UPDATE_HOST "updates.ravo.invalid"
#endif

namespace {
UpdateChecker* current = nullptr;

// A patch goes to the installation whose entry this installed copy's record names.
void takeOwnUninstallKey() {
    // Static because updateUninstallKey keeps pointing into its text after the return.
    static GString key;
    char self[MAX_PATH] = {};
    if (updateUninstallKey[0] || !GetModuleFileNameA(nullptr, self, MAX_PATH)) return;
    key = recordedUninstallKey(self);
    if (key.length) updateUninstallKey = key.c_str();
}
}  // namespace

UpdateChecker* updateChecker() { return current; }

GString recordedUninstallKey(const char* programPath) {
    // A record that cannot be read counts as none.
    try {
        InstallRecord record;
        if (hasInstallRecord(programPath) && readInstallRecord(programPath, nullptr, &record, nullptr))
            return record.uninstallKeyName;
    } catch (...) {
    }
    return GString();
}

UpdateCheckStep::~UpdateCheckStep() { onQuit(); }

bool UpdateCheckStep::start(ErrorHandler*, bool reset) {
    const char* leftovers[] = {"ravo_patcher_tmp_1.exe", "ravo_patcher_tmp_2.exe"};
    for (const char* name : leftovers) {
        GString path = tempFolder();
        pathJoin(path, name);
        deleteFile(path.c_str());
    }
    // A second start first ends the checker of the one before.
    onQuit();
    takeOwnUninstallKey();
    checker = new UpdateChecker;
    checker->addressTemplates = {"http://" RAVO_UPDATE_HOST "/ravo/updates/ver_$v.txt",
                                 "http://" RAVO_UPDATE_HOST "/ravo/updates/ver_latest.txt"};
    // Files under this process's own id are deleted too, so this must come before the worker
    // creates some.
    checker->deleteLeftovers();
    checker->loadState(statePath);
    if (reset) checker->resetSchedule();
    current = checker;
    checker->startWorker();
    return true;
}

void UpdateCheckStep::onQuit() {
    if (!checker) return;
    // An update dialog still open over the checker (a started update quits from inside it) lets go
    // of it before it goes.
    if (openUpdateDialog && openUpdateDialog->worker == checker) openUpdateDialog->releaseWorker();
    // Stopped before saving, so that the worker cannot change the state afterwards.
    checker->stopWorker();
    checker->saveState(statePath);
    if (current == checker) current = nullptr;
    delete checker;
    checker = nullptr;
}
