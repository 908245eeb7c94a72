/*
 * Carries out an installation into a chosen folder and can take a failed one back. InstallJob::run
 * vets the target and the record's names, notes which files and folders are missing and which will
 * be overwritten, sets copies of the latter aside, and then lets writeInstallation put down the
 * program, the uninstall entry, the shortcuts and the file types. undo works from those lists and
 * from the recorded changes, so the lists must be complete before the first write. Errors go to
 * the job's handler, which run wraps to learn whether a failed step has already reported
 * something.
 */
#include "setup/install_job.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "app/installer_texts.h"
#include "core/error.h"
#include "core/format.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/progress.h"
#include "gui/kernel/application.h"
#include "setup/file_types.h"
#include "setup/install_undo.h"
#include "setup/installation_removal.h"
#include "setup/packed_members.h"
#include "setup/registry_key.h"

bool installProgramFiles(const char* installerPath, const InstallRecord* record, ErrorHandler* handler,
                         GBag* index, const char* targetFolder, JobProgress* progress) {
    InstallRecord readRecord;
    GBag readIndex;
    // Record and index are used as a pair: when one is missing both are read from the installer,
    // and the one the caller did pass is ignored.
    if (!record || !index) {
        if (!readInstallRecord(installerPath, handler, &readRecord, &readIndex)) return false;
        record = &readRecord;
        index = &readIndex;
    }
    // The caller's index may have been walked before, so reading starts again at its beginning.
    index->pos = 0;
    GFile source(handler);
    if (!fileOpen(source, installerPath, FileMode::Read)) return false;
    if (progress) progress->setTotal(record->imageSize + record->payloadSize);
    GString exePath(targetFolder);
    pathJoin(exePath, record->exeName.c_str());
    GFile exe(handler);
    bool ok = fileOpen(exe, exePath.c_str(), FileMode::Write);
    std::vector<u8> buffer(1 << 16);
    // Copies just the first imageSize bytes, in pieces of at most 64 KB: an image of 150000 bytes
    // goes as 65536, 65536 and 18928. A true result from report means stop and ends the loop like
    // a failed read or write.
    for (u64 left = record->imageSize, done = 0; ok && left;) {
        u32 n = left < buffer.size() ? (u32)left : (u32)buffer.size();
        ok = fileRead(source, buffer.data(), n) && fileWrite(exe, buffer.data(), n);
        left -= n;
        done += n;
        if (ok && progress && progress->report(done, nullptr)) ok = false;
    }
    // The tail must directly follow the image, because it stores the file position at which it
    // starts. The checked close counts towards success; the quiet one is for an output that a
    // failure left behind.
    ok = ok && writeInstalledTail(exe, *record, *index) && fileClose(exe);
    if (!ok) fileCloseQuietly(exe);
    // The members start right after the image, hence the seek to imageSize, and end where the
    // record begins. A record without an offset gets the end of the file as its bound.
    u64 membersEnd = record->recordOffset ? record->recordOffset : (u64)fileSize(source);
    ok = ok && fileSeek(source, (i64)record->imageSize, 0) &&
         unpackAllMembers(targetFolder, source, *index, progress, membersEnd);
    fileCloseQuietly(source);
    return ok;
}

namespace {
// The two interfaces of one shell-link object, released with the holder.
struct LinkObject {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    // file stays null when either creating the object or asking for its second interface fails. A
    // non-null file therefore implies a valid link, and callers need to test file alone.
    LinkObject() {
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       (void**)&link)))
            link->QueryInterface(IID_IPersistFile, (void**)&file);
    }
    ~LinkObject() {
        if (file) file->Release();
        if (link) link->Release();
    }
};

// False when the converted path with its NUL does not fit into MAX_PATH characters.
bool wide(const char* path, wchar_t (&out)[MAX_PATH]) {
    return MultiByteToWideChar(CP_ACP, 0, path, -1, out, MAX_PATH) > 0;
}

// Replaces the leading buildFolder of the text by the target.
void moveInto(GString& text, const char* buildFolder, const char* target) {
    // With buildFolder "C:\build" and target "D:\App", the text "C:\build\bin\a.exe" leaves
    // "bin\a.exe" and becomes "D:\App\bin\a.exe", while "C:\build" alone becomes "D:\App". Leading
    // separators are skipped so that the rest joins as a relative path. An empty buildFolder, or a
    // text that starts differently, changes nothing.
    size_t n = strlen(buildFolder);
    if (!n || strncmp(text.c_str(), buildFolder, n) != 0) return;
    const char* rest = text.c_str() + n;
    while (*rest == '\\') ++rest;
    GString moved(target);
    if (*rest) pathJoin(moved, rest);
    text = moved;
}
}  // namespace

bool loadShellLink(ShellLinkRecord& record, const char* path) {
    LinkObject shell;
    wchar_t name[MAX_PATH];
    if (!shell.file || !wide(path, name) || FAILED(shell.file->Load(name, STGM_READ))) return false;
    char buffer[1024];
    // The last byte is forced to NUL in case a long text filled the buffer. A failed getter gives
    // an empty text, so one unreadable property does not fail the whole load.
    auto take = [&](GString& out, HRESULT r) {
        buffer[sizeof buffer - 1] = 0;
        stringAssignText(out, SUCCEEDED(r) ? buffer : "");
    };
    // Emptied before each getter, because one that succeeds without writing a text would otherwise
    // hand on the previous property's.
    buffer[0] = 0;
    take(record.arguments, shell.link->GetArguments(buffer, sizeof buffer));
    buffer[0] = 0;
    take(record.description, shell.link->GetDescription(buffer, sizeof buffer));
    buffer[0] = 0;
    int icon = 0;
    take(record.iconPath, shell.link->GetIconLocation(buffer, sizeof buffer, &icon));
    record.iconIndex = icon;
    buffer[0] = 0;
    take(record.path, shell.link->GetPath(buffer, sizeof buffer, nullptr, 0));
    buffer[0] = 0;
    take(record.workingDirectory, shell.link->GetWorkingDirectory(buffer, sizeof buffer));
    int show = 1;
    if (SUCCEEDED(shell.link->GetShowCmd(&show))) record.showCommand = show;
    return true;
}

bool saveShellLink(const ShellLinkRecord& record, const char* path) {
    LinkObject shell;
    wchar_t name[MAX_PATH];
    if (!shell.file || !wide(path, name)) return false;
    IShellLinkA* l = shell.link;
    // The chain stops at the first refused property, so Save runs only after all the setters have
    // succeeded.
    return SUCCEEDED(l->SetPath(record.path.c_str())) && SUCCEEDED(l->SetDescription(record.description.c_str())) &&
           SUCCEEDED(l->SetArguments(record.arguments.c_str())) &&
           SUCCEEDED(l->SetIconLocation(record.iconPath.c_str(), record.iconIndex)) &&
           SUCCEEDED(l->SetShowCmd(record.showCommand)) &&
           SUCCEEDED(l->SetWorkingDirectory(record.workingDirectory.c_str())) &&
           SUCCEEDED(shell.file->Save(name, TRUE));
}

// Rewrites the link in place, so it must already have been unpacked into the target. The icon,
// program and working-directory paths are moved; arguments and description go back as they were
// loaded.
bool relocateShortcut(ErrorHandler* handler, const char* shortcutName, const char* buildFolder,
                      const char* targetFolder) {
    GString path(targetFolder);
    pathJoin(path, shortcutName);
    ShellLinkRecord record;
    if (!loadShellLink(record, path.c_str()))
        return reportFormatted(handler, installerText(InstallerText::ShortcutUnreadable), path.c_str());
    for (GString* text : {&record.iconPath, &record.path, &record.workingDirectory})
        moveInto(*text, buildFolder, targetFolder);
    if (!saveShellLink(record, path.c_str()))
        return reportFormatted(handler, installerText(InstallerText::ShortcutUnwritable), path.c_str());
    return true;
}

namespace {
// Copies target + name into the folder under the name's last component; a shortcut it replaces
// is kept for an undo.
bool copyShortcut(ErrorHandler* handler, const GString& target, const GString& name, const GString& folder,
                  InstallUndo& changes) {
    // A name such as "links\Tool.lnk" is read from that subfolder of the target but lands as
    // "Tool.lnk" directly in the folder. keepFile has to precede CopyFileA, which overwrites an
    // existing file here and would destroy what undo needs.
    GString from(target), to(folder);
    pathJoin(from, name.c_str());
    pathJoin(to, pathNamePart(name));
    changes.keepFile(to.c_str());
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    return reportToHandler(handler, installerText(InstallerText::ShortcutUnwritable), nullptr, to.c_str(),
                           (int)GetLastError());
}

// Counts the reports it passes on while the steps run, and gives the job its handler back.
struct StepHandler : ErrorHandler {
    // slot refers to the job's own handler pointer. target is initialised from it before the body
    // redirects it to this object, so the old handler is not lost. The destructor puts it back on
    // every way out of run, including an exception thrown by the handler.
    explicit StepHandler(ErrorHandler*& slot) : slot(slot), target(slot) { slot = this; }
    ~StepHandler() { slot = target; }
    bool report(const char* text, int code) override {
        ++reports;
        return target ? target->report(text, code) : false;
    }
    ErrorHandler*& slot;
    ErrorHandler* target;
    u32 reports = 0;
    InstallerText step = InstallerText::FilesFailed;
};

struct ComScope {
    // A successful CoInitializeEx needs a matching CoUninitialize, also when it returned S_FALSE
    // because COM was already up. A refusal, such as for a thread with another apartment model,
    // must not be matched.
    bool ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ~ComScope() {
        if (ok) CoUninitialize();
    }
};
}  // namespace

bool InstallJob::run(JobProgress* progress) {
    if (progress) progress->setTotal(100);
    bool administrator = machineRightsProbe();
    target = targetText;
    normalizePath(target);
    // Cleaned up before the checks, so that they judge the folder that will really be used; the
    // report shows the text as it was entered.
    pathStripTrailingSeparator(target);
    if (!target.length || isProtectedFolder(target.c_str()))
        return reportFormatted(handler, installerText(InstallerText::FolderRefused), targetText.c_str());
    if (!checkRecordNames(record, handler)) return false;
    // What is missing now is what this job writes.
    newFiles.clear();
    newFolders.clear();
    // The target goes in first: undo walks this list backwards and so removes it last.
    if (!pathIsDirectory(target.c_str())) newFolders.push_back(target.c_str());
    IndexListing listing;
    listIndex(index, listing);
    GString exe(target);
    pathJoin(exe, record.exeName.c_str());
    for (const std::string& sub : listing.folders) {
        GString path(target);
        pathJoin(path, sub.c_str());
        if (!pathIsDirectory(path.c_str())) newFolders.push_back(path.c_str());
    }
    // The files it writes or deletes in the target: the program, the members, the shipped links.
    std::vector<std::string> names = listing.files;
    for (u32 i = 0; i < record.shortcutNames.count; ++i) names.push_back(record.shortcutNames.at<const char>(i));
    if (record.desktopShortcut.length) names.push_back(record.desktopShortcut.c_str());
    std::vector<std::string> replaced;
    // An existing file is to be set aside, a missing one will belong to this job. This has to be
    // settled before unpacking, since afterwards the two could not be told apart and undo might
    // delete a file that was there before.
    auto sort = [&](const GString& path) { (pathIsFile(path.c_str()) ? replaced : newFiles).push_back(path.c_str()); };
    sort(exe);
    for (const std::string& name : names) {
        GString path(target);
        pathJoin(path, name.c_str());
        sort(path);
    }
    if (!pathIsDirectory(target.c_str()) && !createDirectory(target.c_str(), handler)) return false;
    // When a step below fails this stays set until undo clears it.
    running = true;
    changes.clear();
    // From here until run returns, handler points at steps, so reports made inside
    // writeInstallation are counted too.
    StepHandler steps(handler);
    // What it overwrites is copied aside first, for an undo.
    for (const std::string& path : replaced)
        if (!changes.keepFileAside(path.c_str()))
            return reportToHandler(handler, installerText(InstallerText::FileUnkept), nullptr, path.c_str(),
                                   (int)GetLastError());
    if (!writeInstallation(progress, exe, administrator, steps.step)) {
        // A step that failed without a word is named; a stop has said its own.
        if (!steps.reports && !(progress && progress->isCancelled()))
            reportFormatted(steps.target, installerText(steps.step), target.c_str());
        return false;
    }
    if (progress) progress->setProgress(100, installerText(InstallerText::InstallDone));
    // Drops the kept copies and recorded changes, after which undo can no longer bring back what
    // was overwritten.
    changes.clear();
    succeeded = true;
    running = false;
    return true;
}

bool InstallJob::writeInstallation(JobProgress* progress, const GString& exe, bool administrator, InstallerText& step) {
    // Set before each stage, so that run can name the stage if it fails without a report.
    step = InstallerText::FilesFailed;
    if (!installProgramFiles(installerPath.c_str(), &record, handler, &index, target.c_str(), progress)) return false;
    installedProgram = target;
    if (record.runFileName.length) pathJoin(installedProgram, record.runFileName.c_str());
    // Without a key name or machine rights the entry is skipped and the installation goes on.
    if (record.uninstallKeyName.length && administrator) {
        step = InstallerText::EntryFailed;
        GString path(kUninstallKey);
        stringAppend(path, record.uninstallKeyName.c_str());
        GString command;
        // The quotes keep a program path with spaces, such as "C:\My App\a.exe", together as one
        // argument.
        stringAppendFormat(command, "\"%s\" -uninstall -suicide", exe.c_str());
        RegistryKey key(handler);
        // Handed over before create, so that a key made here can be taken back along with its
        // values.
        key.undo = &changes;
        if (!key.create(path.c_str())) return false;
        if (record.displayName.length && !key.setString("DisplayName", record.displayName.c_str())) return false;
        if (record.publisher.length && !key.setString("Publisher", record.publisher.c_str())) return false;
        if (!key.setString("UninstallString", command.c_str()) || !key.setString("InstallLocation", target.c_str()))
            return false;
        if (record.runFileName.length && !key.setString("DisplayIcon", installedProgram.c_str())) return false;
    }
    step = InstallerText::ShortcutsFailed;
    // The shortcut functions need COM on this thread. The scope lasts to the end of the method, so
    // it covers the file types as well.
    ComScope com;
    const char* build = record.buildFolder.c_str();
    if (record.desktopShortcut.length && desktopShortcut) {
        // The link is corrected inside the target first, so the copy already points at the
        // installed files. If no desktop folder is found, the copy is skipped without failing.
        if (!relocateShortcut(handler, record.desktopShortcut.c_str(), build, target.c_str())) return false;
        GString desktop = specialFolder(CSIDL_DESKTOPDIRECTORY);
        if (desktop.length && !copyShortcut(handler, target, record.desktopShortcut, desktop, changes)) return false;
    }
    GString programs = specialFolder(CSIDL_PROGRAMS);
    if (record.shortcutNames.count && startMenuShortcuts && programs.length) {
        GString menu(programs);
        if (record.startMenuFolder.length) {
            pathJoin(menu, record.startMenuFolder.c_str());
            // Recorded before the folder may be created, so that undo knows whether it was there.
            changes.keepFolder(menu.c_str());
            if (!pathIsDirectory(menu.c_str()) && !createDirectory(menu.c_str(), handler)) return false;
        }
        for (u32 i = 0; i < record.shortcutNames.count; ++i) {
            const char* name = record.shortcutNames.at<const char>(i);
            if (!relocateShortcut(handler, name, build, target.c_str())) return false;
            if (!copyShortcut(handler, target, GString(name), menu, changes)) return false;
        }
    }
    // The shipped links leave the target whichever shortcut options were chosen. This waits until
    // both blocks above are done, because the desktop link may also be in the shortcut list. A
    // failed deletion does not fail the installation.
    std::vector<const char*> shipped;
    for (u32 i = 0; i < record.shortcutNames.count; ++i) shipped.push_back(record.shortcutNames.at<const char>(i));
    if (record.desktopShortcut.length) shipped.push_back(record.desktopShortcut.c_str());
    for (const char* name : shipped) {
        GString path(target);
        pathJoin(path, name);
        DeleteFileA(path.c_str());
    }
    step = InstallerText::FileTypesFailed;
    if (!registrar) return true;
    return registrar->registerFileTypes(handler, record, target.c_str(), &changes);
}

bool InstallJob::undo() {
    notRestored.clear();
    changes.restore(&notRestored);
    // Files go before folders, because RemoveDirectoryA takes only empty ones. A failed deletion
    // counts only while the path still exists, so a file the job never got round to writing is no
    // error. A new folder that has gained other content stays and is listed.
    for (const std::string& file : newFiles)
        if (!DeleteFileA(file.c_str()) && pathExists(file.c_str())) notRestored.push_back(file);
    for (auto it = newFolders.rbegin(); it != newFolders.rend(); ++it)
        if (!RemoveDirectoryA(it->c_str()) && pathExists(it->c_str())) notRestored.push_back(*it);
    running = false;
    return notRestored.empty();
}
