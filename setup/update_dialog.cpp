/*
 * Shows an update worker's schedule, state, download and log in a modal dialog, and asks in a
 * smaller dialog how updates are to be handled. A half-second timer drives refresh, which takes a
 * snapshot from the worker and puts it into the controls. Clicks go the other way, through
 * onCommand and onControlNotify to the worker's own methods. openUpdateDialog is set while the
 * dialog runs, so that whoever deletes the worker can first make the dialog let go of it.
 */
#include "setup/update_dialog.h"

#include <windows.h>

#include "app/program_texts.h"
#include "core/format.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/page_stack.h"
#include "gui/controls/progress_bar.h"
#include "gui/frame/help.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"

UpdateDialog* openUpdateDialog = nullptr;

namespace {
// Rounds up, so 1 byte shows as 1 KB and 1025 bytes as 2. The sum is made in 64 bits because
// 4294967295 + 1023 would wrap in 32; that largest length gives 4194304.
u32 kilobytes(u32 bytes) { return (u32)(((u64)bytes + 1023) / 1024); }

// A time of 0 means that there is none, so it gives an empty text instead of a date in 1970.
GString timeText(i64 seconds) {
    GString text;
    if (seconds) formatDateTime(text, seconds);
    return text;
}

// States 3 and 5 both wait for the user's answer and share a text. refresh shows states 6 and 7 on
// the download page and returns before it gets here.
const char* stateText(u32 state) {
    switch (state) {
    case 0: return ravoText(RavoText::UpdateStateOff);
    case 1: return ravoText(RavoText::UpdateStateStopping);
    case 2: return ravoText(RavoText::UpdateStateWaiting);
    case 3:
    case 5: return ravoText(RavoText::UpdateStateAsking);
    case 4: return ravoText(RavoText::UpdateStateChecking);
    default: return "";
    }
}

// The three ways of handling updates, bound to one value.
void addModeRadios(GLayoutBuilder& b, i32* value, GRadioBox* radios[3]) {
    // The radios stand for modes 0, 2 and 3. Mode 1, nothing chosen yet, has no radio of its own.
    radios[0] = addRadioBox(b, ravoText(RavoText::UpdateModeOff), 1, value, 0);
    radios[1] = addRadioBox(b, ravoText(RavoText::UpdateModeAsk), 1, value, 2);
    radios[2] = addRadioBox(b, ravoText(RavoText::UpdateModeAuto), 1, value, 3);
}

// A long date the two time labels hold while fitToContent measures the dialog; refresh puts the
// real times in before it is shown.
const char kDateSample[] = "Wednesday, September 30, 2026 12:59:59 PM (local)";
}  // namespace

// run and releaseWorker may have removed the timer already, so removing it has to stay harmless
// when repeated.
UpdateDialog::~UpdateDialog() {
    removeTimer(&timer);
    if (openUpdateDialog == this) openUpdateDialog = nullptr;
}

// The dialog lives in this stack frame, so the timer and the global pointer must both be given up
// before the function returns.
void UpdateDialog::run(GWindow* owner, HttpDownloader* worker) {
    if (openUpdateDialog || !worker) return;
    UpdateDialog dialog(owner, worker);
    openUpdateDialog = &dialog;
    if (dialog.build()) {
        RECT empty{};
        showModal(&dialog, &empty, PlaceCentreOnOwnMonitor);
    }
    removeTimer(&dialog.timer);
    openUpdateDialog = nullptr;
    if (dialog.hwnd) DestroyWindow(dialog.hwnd);
}

bool UpdateDialog::build() {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, ravoText(RavoText::UpdateDialogTitle))) return false;
    {
        // The mode is part of what stateLock guards, so it is copied under the lock and the dialog
        // is built without it.
        std::lock_guard<std::recursive_mutex> hold(worker->stateLock);
        modeValue = (i32)worker->mode;
    }
    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "88888");
    setContent(column);
    GLayoutBuilder b(this, &fields);
    b.current = column;

    // Mode 1 gets a caption saying that no choice was made; onControlNotify replaces it at the
    // first click on a radio.
    group = new GGroupBoxItem(this, ravoText(modeValue == 1 ? RavoText::UpdateModeGroupUnchosen
                                                            : RavoText::UpdateModeGroup));
    b.pushContainer(group, nullptr, "U^");
    GColumnsItem::create(b, "00000", "UC");
    addModeRadios(b, &modeValue, radios);
    b.endContainer();
    b.endContainer();

    // Page 0 holds the schedule, the state and the check button; page 1 holds the download and its
    // bar. refresh picks the page from the worker's state.
    pages = new GPageStack(this);
    b.pushContainer(pages, "0000", "U^");
    GColumnsItem::create(b, "00000", "U^");
    addGridLayout(2, 3, b, "UC");
    GLabel::create(b, ravoText(RavoText::UpdateLastCheck), 0, "<C");
    lastCheckLabel = GLabel::createVariant(b, "<C", kDateSample);
    GLabel::create(b, ravoText(RavoText::UpdateNextCheck), 0, "<C");
    nextCheckLabel = GLabel::createVariant(b, "<C", kDateSample);
    GLabel::create(b, ravoText(RavoText::UpdateStateCaption), 0, "<C");
    stateLabel = GLabel::createVariant(b, "<C", ravoText(RavoText::UpdateStateWaiting));
    b.endContainer();
    checkButton = GButton::create(b, ravoText(RavoText::UpdateCheckNow), 0, UpdateCheckCommand, ">-");
    b.endContainer();
    GColumnsItem::create(b, "00000", "U^");
    // Sample text for the measuring: its seven digits match the largest size kilobytes can give,
    // 4194304.
    downloadLabel = GLabel::createVariant(b, "<-", "Downloading: 100% of 4294967 KB (long)");
    progress = GProgressBar::create(b, 100, "U-");
    GButton::create(b, ravoText(RavoText::UpdateStop), 0, UpdateStopCommand, "|^");
    b.endContainer();
    b.endContainer();

    GLabel::create(b, ravoText(RavoText::UpdateMessages), 0, "<-");
    logLabel = GMultiLabel::create(b, "", 60, 10, MultiBorder | MultiWidthChars | MultiHeightChars, "UC");
    pages->setCurrentPage(0);
    fitToContent();
    addTimer(&timer, 500, this, nullptr);
    // Called once by hand, or the sample texts would stand until the first timer tick. It needs
    // all the controls above to exist.
    refresh();
    return true;
}

void UpdateDialog::onTimer(TimerRecord*) { refresh(); }

// refresh, onCommand and onControlNotify test the pointer for null, so a late click or tick has
// nothing left to call.
void UpdateDialog::releaseWorker() {
    removeTimer(&timer);
    worker = nullptr;
}

void UpdateDialog::refresh() {
    if (!worker) return;
    UpdateStatus status;
    worker->getStatus(status);
    // An unchanged log is left alone, so that the refresh twice a second does not disturb the
    // reader's place in it.
    if (logLabel && !stringEquals(logLabel->text, status.log.c_str())) {
        // Must be found out before setText, which changes the scroll range. The view follows new
        // entries only if it stood at the end.
        bool atEnd = logLabel->vertical.origin >= logLabel->vertical.maxOrigin();
        logLabel->setText(status.log.c_str());
        if (atEnd) {
            GScrollRange h = logLabel->horizontal, v = logLabel->vertical;
            v.setOrigin(v.maxOrigin());
            logLabel->setScrollState(h, v);
        }
    }
    if (status.state == 6 || status.state == 7) {
        pages->setCurrentPage(1);
        downloadLabel->setTextF(ravoText(RavoText::UpdateDownloading), (int)status.percent,
                                kilobytes(status.downloadLength));
        progress->setPosition(status.percent);
        return;
    }
    pages->setCurrentPage(0);
    lastCheckLabel->setText(timeText(status.lastCheck).c_str());
    nextCheckLabel->setText(timeText(status.nextCheck).c_str());
    stateLabel->setText(stateText(status.state));
    bool checking = status.state == 4;
    // The click sends the window's id, so the id itself changes.
    SetWindowLongA(checkButton->hwnd, GWL_ID, checking ? UpdateStopCommand : UpdateCheckCommand);
    checkButton->setText(ravoText(checking ? RavoText::UpdateStop : RavoText::UpdateCheckNow));
    // Apart from stopping a check, the button works only in states 0 and 2, the ones in which
    // checkNow does something. This also gives back the button that onCommand disabled.
    EnableWindow(checkButton->hwnd, checking || status.state == 0 || status.state == 2);
}

i32 UpdateDialog::commandState(u32 command) {
    // Whether a click is possible is decided by refresh, on the button's window itself.
    if (command == UpdateCheckCommand || command == UpdateStopCommand) return CommandEnabled;
    return GDialog::commandState(command);
}

bool UpdateDialog::onCommand(u32 command, GStateQuery* query) {
    if (!worker && (command == UpdateCheckCommand || command == UpdateStopCommand)) return true;
    if (command == UpdateCheckCommand) {
        // Disabled at once against a second click before the next refresh has seen the new state.
        EnableWindow(checkButton->hwnd, FALSE);
        worker->checkNow();
        return true;
    }
    if (command == UpdateStopCommand) {
        EnableWindow(checkButton->hwnd, FALSE);
        // stopWorker returns only when the thread has ended its work; startWorker then puts a new
        // one on the normal schedule. The running check is given up, but later ones still come.
        worker->stopWorker();
        worker->startWorker();
        return true;
    }
    if (command == 9 || command == 101) {
        openHelp("updates.htm", this);
        return true;
    }
    return GDialog::onCommand(command, query);
}

bool UpdateDialog::onControlNotify(void* notification) {
    GControlNotification* n = static_cast<GControlNotification*>(notification);
    bool radio = false;
    // The entries of radios are null until build fills them, so a null source must not count as a
    // match.
    for (GRadioBox* box : radios) radio = radio || (n->source && n->source == box);
    if (radio && group) {
        stringAssignText(group->frame->caption, ravoText(RavoText::UpdateModeChosen));
        group->frame->invalidate();
        // Writes the clicked radio into modeValue, which setMode is given next.
        fields.commit();
        if (worker) worker->setMode((u32)modeValue);
    }
    return GDialog::onControlNotify(notification);
}

bool UpdateModeDialog::build() {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, ravoText(RavoText::UpdateHowTitle))) return false;
    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "88888");
    setContent(column);
    GLayoutBuilder b(this, &fields);
    b.current = column;
    GMultiLabel::create(b, ravoText(RavoText::UpdateHowExplained), 50, 3, MultiWidthChars | MultiHeightChars, "U^");
    // Needed only for the call: the choice comes back through fields into value, which starts at 2
    // and so preselects asking.
    GRadioBox* radios[3];
    addModeRadios(b, &value, radios);
    GLine1::create(b);
    GRowItem* row = GRowItem::create(b, "08");
    setAlignmentCode(row, "U^");
    GButton::create(b, ravoText(RavoText::UpdateHowOk), ButtonDefault, 1, "<-");
    GButton::create(b, ravoText(RavoText::UpdateHowLater), 0, 2, "<-");
    b.endContainer();
    fitToContent();
    return true;
}

bool UpdateModeDialog::ask(u32& mode) {
    UpdateModeDialog dialog(nullptr);
    // Starting with the code of the Later button makes a dialog that could not be built count as
    // put off.
    i32 code = 2;
    if (dialog.build()) {
        RECT empty{};
        code = showModal(&dialog, &empty, PlaceCentreOnOwnMonitor);
    }
    bool taken = code != 2 && code >= 0;
    // The commit reads the controls, so it comes before the window is destroyed; a dialog that was
    // put off leaves the caller's mode alone.
    if (taken) dialog.fields.commit();
    if (dialog.hwnd) DestroyWindow(dialog.hwnd);
    if (taken) mode = (u32)dialog.value;
    return taken;
}
