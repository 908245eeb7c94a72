/*
 * Shows the installer's one page and carries out what is chosen on it: installing, removing an
 * existing copy or reading the licence. runInstallDialog reads the install record, buildPage turns
 * it into controls, and onCommand leads to install(), removeExisting() or showLicense(). The first
 * two run their work through runProgressJob, which returns when the work is over, so results are
 * read straight after it. Errors go through PageErrorHandler, which shows the text and throws
 * GException; the code that hands it out catches that exception. The flags updatingExisting and
 * blocked, set in buildPage, decide which commands are open.
 */
#include "setup/install_dialog.h"

#include <shellapi.h>
#include <shlobj.h>

#include "app/installer_texts.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/localizer.h"
#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/image_label.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/help.h"
#include "gui/frame/progress_dialog.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/paint/picture.h"
#include "setup/installation_removal.h"
#include "setup/packed_members.h"
#include "setup/registry_key.h"

namespace {
// The program is started with its own folder as the working folder.
void shellStart(const char* path) {
    GString folder(path);
    pathRemoveLastComponent(folder);
    ShellExecuteA(nullptr, nullptr, path, nullptr, folder.c_str(), SW_SHOWNORMAL);
}

GFileDialog& folderChooser() {
    static GFileDialog dialog(nullptr, nullptr, nullptr);
    return dialog;
}

// Lives on the stack of runProgressJob, which waits in its message loop until done is set.
struct ProgressRun {
    void (*work)(void*, JobProgress*);
    void* argument;
    bool done = false;
};

void progressJob(i32 phase, ProgressState* state, void* argument) {
    ProgressRun* run = static_cast<ProgressRun*>(argument);
    // Phase 1 does the work; another phase counts as the end and releases the loop in
    // runProgressJob.
    if (phase == 1)
        run->work(run->argument, state);
    else
        run->done = true;
}

const char* orApplication(const GString& name) { return name.length ? name.c_str() : "application"; }
}  // namespace

// install() starts the program through this pointer, so assigning another function changes how
// that is done.
void (*startInstalledProgram)(const char* path) = shellStart;

// Does not return: the first error shown also unwinds the work that reported it. Whoever passes
// this handler on has to catch GException.
bool PageErrorHandler::report(const char* text, int) {
    showMessageBox(&mbError, window, text);
    throw GException();
}

void runProgressJob(const char* title, GWindow* owner, void (*work)(void*, JobProgress*), void* argument) {
    ProgressRun run{work, argument};
    // The message loop below still serves the owner's window, so it is disabled to keep a second
    // command from starting during the run.
    if (owner && owner->hwnd) EnableWindow(owner->hwnd, FALSE);
    // When the progress window cannot be started the loop is skipped, since nothing would set
    // done. Callers then find their results at the starting values.
    if (GProgressDialog::start(title, owner, progressJob, &run, ProgressCannotStop | ProgressShowAtUpdate))
        messageLoop(&run.done);
    if (owner && owner->hwnd) EnableWindow(owner->hwnd, TRUE);
}

// Controls appear in the order they are created here. The record and index are copied, so the
// caller's may go afterwards. False means that the window could not be made.
bool GInstallDialog::buildPage(const char* dataPath, const InstallRecord& source, const GBag& sourceIndex) {
    stringAssignText(installDataPath, dataPath);
    record = source;
    bagAssign(index, sourceIndex);
    bool administrator = machineRightsProbe();
    // The same probe that sets the default folder below also decides whether file types are
    // registered, so both follow one answer.
    registrar.hasMachineRights = machineRightsProbe;
    // The installed program starts in the language chosen here.
    registrar.languageCode = loadedLanguage();
    GString title(installerText(InstallerText::InstallTitle));
    if (record.displayName.length) stringAppendFormat(title, " - %s", record.displayName.c_str());
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, title.c_str())) return false;
    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "88888");
    setContent(column);
    GLayoutBuilder builder(this);
    builder.current = column;
    GString welcome;
    stringAppendFormat(welcome, installerText(InstallerText::InstallWelcome), orApplication(record.displayName));
    GLabel::create(builder, welcome.c_str(), 0, "<-");
    GLine1::create(builder);
    if (record.logoMember.length) addLogo(builder);
    // Shown in units of 1048576 bytes: an image of 1048576 and a payload of 4194304 give 5.0.
    GString space;
    stringAppendFormat(space, installerText(InstallerText::SpaceNeeded),
                       (double)(record.imageSize + record.payloadSize) / 1048576.0);
    GString spaceText(space);
    GString existing;
    if (record.uninstallKeyName.length) {
        GString path(kUninstallKey);
        stringAppend(path, record.uninstallKeyName.c_str());
        RegistryKey key;
        GString name;
        // An existing copy counts when its uninstall key opens and holds an InstallLocation that
        // is not empty; otherwise the page offers a new installation.
        if (key.openForReading(path.c_str()) && key.getString("InstallLocation", existing) && existing.length) {
            updatingExisting = true;
            GString programFiles = specialFolder(CSIDL_PROGRAM_FILES);
            // Without machine rights, a copy under the Program Files folder can be neither updated
            // nor removed from this page. One in D:\Tools does not set blocked.
            if (!administrator && programFiles.length &&
                strncmp(existing.c_str(), programFiles.c_str(), programFiles.length) == 0) {
                blocked = true;
                stringAssignText(spaceText, installerText(InstallerText::RightsMissingBlocked));
            } else {
                key.getString("DisplayName", name);
                stringClear(spaceText);
                stringAppendFormat(spaceText, installerText(InstallerText::ExistingInstallation),
                                   orApplication(name));
                stringAppend(spaceText, space.c_str());
            }
        } else {
            stringClear(existing);
        }
    }
    spaceLine = GLabel::create(builder, spaceText.c_str(), 0, "<-");
    folderField = addPathField(builder, &folderChooser(), FolderCreate, 0);
    GString folder;
    // An update stays in the folder found. A new installation goes under Program Files with
    // machine rights, else under C:\, so a folderName of Ravo gives C:\Ravo.
    if (updatingExisting) {
        folder = existing;
    } else {
        folder = administrator ? specialFolder(CSIDL_PROGRAM_FILES) : GString("C:\\");
        pathJoin(folder, record.folderName.c_str());
    }
    if (GEditLine* line = folderField->editLine()) {
        line->setTextQuiet(folder.c_str());
        // The field is locked for an update, so folderText() later returns the folder the existing
        // copy was found in.
        if (updatingExisting) EnableWindow(line->hwnd, FALSE);
    }
    if (updatingExisting)
        if (GLayoutCell* cell = folderField->childAt(1))
            if (GChildWindow* browse = cell->asChildWindow()) EnableWindow(browse->hwnd, FALSE);
    // A box is made when the record has something for it to control. install() takes a missing
    // shortcut box as yes and a missing run box as no.
    if (record.desktopShortcut.length)
        desktopBox = GCheckBoxItem::create(builder, installerText(InstallerText::DesktopShortcutOption), 1, "<-");
    if (record.shortcutNames.count)
        startMenuBox = GCheckBoxItem::create(builder, installerText(InstallerText::StartMenuOption), 1, "<-");
    if (record.runFileName.length)
        runAfterBox = GCheckBoxItem::create(builder, installerText(InstallerText::RunAfterOption), 1, "<-");
    // With a licence in the record, installAllowed() holds the installation back until this box is
    // checked.
    if (record.licenseMember.length) {
        GRowItem::create(builder, "08");
        GButton::create(builder, installerText(InstallerText::LicenseButton), 0, InstallLicense, "<C");
        licenseBox = GCheckBoxItem::create(builder, installerText(InstallerText::LicenseAccept), 0, "<C");
        builder.endContainer();
    }
    GRowItem* row = GRowItem::create(builder, "08");
    setAlignmentCode(row, "U^");
    GButton::create(builder, installerText(InstallerText::CloseButton), 0, InstallClose, ">C");
    if (updatingExisting && !blocked)
        removeButton = GButton::create(builder, installerText(InstallerText::RemoveButton), 0, InstallRemove, ">C");
    installButton = GButton::create(builder, installerText(InstallerText::InstallButton), ButtonDefault,
                                    InstallCommand, ">C");
    builder.endContainer();
    fitToContent();
    // Comes after all controls are made, and gives the install button its first state: disabled
    // while blocked is set or a licence is not yet accepted.
    updateButtons();
    return true;
}

// The logo is optional: when it cannot be unpacked or read, the page is built without it.
void GInstallDialog::addLogo(GLayoutBuilder& builder) {
    GString path = tempFolder();
    pathJoin(path, "logo.gif");
    PageErrorHandler handler(this);
    try {
        if (!extractFromInstaller(installDataPath.c_str(), &record, &handler, &index, record.logoMember.c_str(),
                                  path.c_str()))
            return;
        if (!loadPictureFromFile(logo, path.c_str())) {
            showErrorF(this, installerText(InstallerText::PictureUnreadable), record.logoMember.c_str());
            return;
        }
    } catch (const GException&) {
        // The handler has already shown the error before throwing, so there is nothing more to say
        // here.
        return;
    }
    logoLabel = new GImageLabel(this);
    // The label points at the dialog's own picture, so logo has to stay in place as long as the
    // label is shown.
    logoLabel->image = &logo;
    logoLabel->GUserWindow::create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    builder.add(logoLabel, "<-");
}

// The one rule for installing, asked by the button, by commandState and again by onCommand. No
// licence box means there is no licence to accept.
bool GInstallDialog::installAllowed() { return !blocked && (!licenseBox || licenseBox->isChecked()); }

void GInstallDialog::updateButtons() {
    // Control notifications come through here as well, possibly before buildPage has made the
    // button, hence the checks.
    if (installButton && installButton->hwnd) EnableWindow(installButton->hwnd, installAllowed());
}

bool GInstallDialog::onControlNotify(void* notification) {
    // Worked out afresh at each notification, whichever control sent it, so a change of the
    // licence box reaches the install button.
    updateButtons();
    return GDialog::onControlNotify(notification);
}

i32 GInstallDialog::commandState(u32 command) {
    if (command == InstallCommand) return installAllowed() ? CommandEnabled : CommandDisabled;
    if (command == InstallRemove) return updatingExisting && !blocked ? CommandEnabled : CommandDisabled;
    if (command == InstallLicense) return record.licenseMember.length ? CommandEnabled : CommandDisabled;
    i32 own = GDialog::commandState(command);
    // Matches onCommand, which closes the dialog for numbers up to 99: a command 42 unknown to
    // GDialog is enabled here and ends the dialog with 42.
    return own == CommandUnknown && command < 100 ? CommandEnabled : own;
}

GString GInstallDialog::folderText() {
    GString text = folderField ? folderField->getText() : GString("");
    return text;
}

// Everything chosen on the page is copied into the job before the progress run starts. The outcome
// is read from the job afterwards, as the work function returns nothing.
void GInstallDialog::install() {
    job.installerPath = installDataPath;
    job.record = record;
    bagAssign(job.index, index);
    job.targetText = folderText();
    job.desktopShortcut = !desktopBox || desktopBox->isChecked();
    job.startMenuShortcuts = !startMenuBox || startMenuBox->isChecked();
    PageErrorHandler handler(this);
    job.handler = &handler;
    job.registrar = &registrar;
    runProgressJob(installerText(InstallerText::InstallProgressTitle), this,
                   [](void* argument, JobProgress* progress) {
                       InstallJob* job = static_cast<InstallJob*>(argument);
                       try {
                           job->run(progress);
                       } catch (const GException&) {
                           // shown by the page's handler
                       } catch (...) {
                           // Reporting to the page's handler throws again after showing the text.
                           // The inner catch keeps that exception from leaving the work function.
                           try {
                               reportToHandler(job->handler, kUnpackFailed, nullptr, job->installerPath.c_str(), 0);
                           } catch (const GException&) {
                           }
                       }
                   },
                   &job);
    // The handler is a local of this function, so the job must not keep its address.
    job.handler = nullptr;
    // A job that did not succeed but still has running set is undone in the other branch. A
    // message follows there when undo() returns false.
    if (job.succeeded) {
        GString text;
        stringAppendFormat(text, installerText(InstallerText::InstallComplete), job.target.c_str());
        showMessageBox(&mbInformation, this, text.c_str());
        if (record.runFileName.length && runAfterBox && runAfterBox->isChecked()) {
            // The page is hidden before the program starts, as the dialog ends only after this
            // function returns.
            ShowWindow(hwnd, SW_HIDE);
            startInstalledProgram(job.installedProgram.c_str());
        }
    } else if (job.running && !job.undo()) {
        // What stays changed, the first ten of it.
        const size_t shown = 10;
        GString text(installerText(InstallerText::UndoIncomplete));
        stringAppend(text, "\r\n");
        for (size_t i = 0; i < job.notRestored.size() && i < shown; ++i) {
            stringAppend(text, "\r\n");
            stringAppend(text, job.notRestored[i].c_str());
        }
        // With 13 entries, ten are listed and the last line counts 3 more; with exactly ten there
        // is no such line.
        if (job.notRestored.size() > shown) {
            stringAppend(text, "\r\n");
            stringAppendFormat(text, installerText(InstallerText::UndoMore), (unsigned)(job.notRestored.size() - shown));
        }
        showMessageBox(&mbError, this, text.c_str());
    }
}

namespace {
// Carries the removal's input and result through the untyped argument. The result stays 0 if the
// work never ran and is -1 after an error already shown.
struct RemovalRun {
    GInstallDialog* dialog = nullptr;
    GString folder;
    InstallRecord record;
    GBag index;
    i32 result = 0;
};
}  // namespace

void GInstallDialog::removeExisting() {
    RemovalRun run;
    run.dialog = this;
    run.folder = folderText();
    normalizePath(run.folder);
    if (!pathIsDirectory(run.folder.c_str())) {
        showErrorF(this, installerText(InstallerText::FolderNotFound), run.folder.c_str());
        return;
    }
    // The installed copy describes itself.
    GString exe(run.folder);
    // The installed program may carry a record that differs from this installer's, so its own is
    // preferred for the removal.
    pathJoin(exe, record.exeName.c_str());
    // The fallback, used with an empty index when the installed program is missing, has no record
    // or cannot be read.
    run.record = record;
    try {
        InstallRecord installed;
        if (pathIsFile(exe.c_str()) && hasInstallRecord(exe.c_str()) &&
            readInstallRecord(exe.c_str(), nullptr, &installed, &run.index))
            run.record = installed;
    } catch (...) {
        // An exception may leave the index partly filled; it is emptied so that the removal does
        // not work from half a list.
        bagFree(run.index);
    }
    runProgressJob(installerText(InstallerText::RemovalTitle), this,
                   [](void* argument, JobProgress* progress) {
                       RemovalRun* run = static_cast<RemovalRun*>(argument);
                       PageErrorHandler handler(run->dialog);
                       try {
                           run->result = removeInstallation(&handler, progress, run->folder.c_str(), run->record,
                                                            run->index, &run->dialog->registrar, false, nullptr);
                       } catch (const GException&) {
                           run->result = -1;
                       }
                   },
                   &run);
    // Kept in the dialog because onCommand ends with 3 whatever the removal returned.
    removalResult = run.result;
    if (run.result > 0) {
        GString text;
        stringAppendFormat(text, installerText(InstallerText::InstallationRemoved), run.folder.c_str());
        showMessageBox(&mbInformation, this, text.c_str());
    }
}

// The page is unpacked to the temporary folder at each request. It is not deleted here, as the
// program showing it may still be reading it.
void GInstallDialog::showLicense() {
    GString path = tempFolder();
    pathJoin(path, "license.htm");
    PageErrorHandler handler(this);
    try {
        if (extractFromInstaller(installDataPath.c_str(), &record, &handler, &index, record.licenseMember.c_str(),
                                 path.c_str()))
            ShellExecuteA(hwnd, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } catch (const GException&) {
    }
}

bool GInstallDialog::onCommand(u32 command, GStateQuery* query) {
    if (command == InstallLicense) {
        showLicense();
        return true;
    }
    if (command == InstallCommand) {
        // Checked again, so that a command which did not come from the button is held back as
        // well. It counts as handled and the page stays open.
        if (!installAllowed()) return true;
        install();
        // The result is 1 even when the installation failed; job.succeeded tells the difference.
        endDialog(1);
        return true;
    }
    if (command == InstallRemove) {
        job.running = false;
        removeExisting();
        endDialog(3);
        return true;
    }
    // Must stand before the range test below, or asking for help with 9 would close the dialog.
    if (command == 9 || command == 101) {
        openHelp("install.htm", this);
        return true;
    }
    if (command >= 1 && command <= 99) {
        endDialog((i32)command);
        return true;
    }
    return GDialog::onCommand(command, query);
}

// Returns -1 when the record cannot be read or the page cannot be built, else the number the
// dialog ended with, such as 1 after an installation or 3 after a removal.
i32 runInstallDialog(const char* installDataPath, bool suicideRequested) {
    InstallRecord record;
    GBag index;
    MessageBoxErrorHandler handler(3);
    if (!readInstallRecord(installDataPath, &handler, &record, &index)) return -1;
    GInstallDialog dialog;
    dialog.suicideRequested = suicideRequested;
    if (!dialog.buildPage(installDataPath, record, index)) return -1;
    RECT empty{};
    return showModal(&dialog, &empty, PlaceCentreOnOwnMonitor);
}
