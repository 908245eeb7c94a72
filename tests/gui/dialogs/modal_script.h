#pragma once
// Acts on a modal dialog of a kind from a timer of its run: the timer fires once the posted
// messages before it are handled, so every step runs in the dialog's own loop. A dialog that the
// steps leave open fails the test and ends with -9 at the limit of a stuck wait instead of hanging it.
// One that begins inside another's run is acted on first; the other's steps go on once it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_listener.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"
#include "tests/support/wait_limit.h"

class ModalScript : public GItemBase {
public:
    typedef std::function<void(GDialog&)> Step;

    ModalScript(u32 kind, std::vector<Step> steps) : kind(kind), steps(std::move(steps)) {
        current = this;
        live().push_back(this);
        ListenerChain::append(application()->eventList, lifeRecord());
    }
    ~ModalScript() override {
        KillTimer(nullptr, stepTimer);
        KillTimer(nullptr, stuckTimer);
        live().erase(std::find(live().begin(), live().end(), this));
        current = live().empty() ? nullptr : live().back();
    }
    bool onEvent(void* event) override {
        // The list carries other records too (a menu loop's marker).
        if (!isModalEvent(event)) return false;
        ModalEvent* modal = static_cast<ModalEvent*>(event);
        GDialog* box = modal->scope->dialog();
        if (!box || !box->isKindOf(kind)) return false;
        if (!modal->begin) {
            ended(box);
            return false;
        }
        // One that begins inside another's run goes first; the other's steps and limit go on after it.
        if (!open.empty()) open.back().next = next;
        open.push_back(Run{box, 0});
        ++runs;
        arm();
        return false;
    }
    // Without a window manager the end of a visible active dialog waits about 2 s: the dialog is
    // marked hidden before it is ended.
    static void unmark(GDialog& d) {
        SetWindowLongA(d.hwnd, GWL_STYLE, GetWindowLongA(d.hwnd, GWL_STYLE) & ~WS_VISIBLE);
    }
    // A mouse click on the dialog's button of the command; a dialog that it ends is unmarked. The
    // click on a shown, enabled button waits until it is in front at its middle, as a user's click
    // would: without a window manager another window of the program can stay above a new dialog for
    // a moment.
    static void click(GDialog& d, u32 command) {
        HWND button = GetDlgItem(d.hwnd, (int)command);
        ASSERT_NE(button, nullptr) << "button " << command;
        RECT r;
        GetClientRect(button, &r);
        POINT middle = {r.right / 2, r.bottom / 2};
        ClientToScreen(button, &middle);
        if (IsWindowVisible(button) && IsWindowEnabled(button) && WindowFromPoint(middle) != button) {
            const bool shown = pumpInStep([&] { return WindowFromPoint(middle) == button; });
            ASSERT_TRUE(shown) << "button " << command << " never showed in front: " << coverOf(middle);
        }
        InputSeam seam;
        seam.active = d.hwnd;
        seam.pointAt(button, r.right / 2, r.bottom / 2);
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
        SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
        if (d.result != -1) unmark(d);
    }
    // Runs the loop inside a step until the condition holds or the time is over (pumpUntil); the
    // steps wait meanwhile: none may run inside this one.
    static bool pumpInStep(const std::function<bool()>& condition, u32 timeoutMs = stuckWaitMs()) {
        ModalScript* s = current;
        const UINT_PTR steps = s ? s->stepTimer : 0;
        if (steps) KillTimer(nullptr, steps);
        const bool held = pumpUntil(condition, timeoutMs);
        if (s && steps && s->stepTimer == steps) s->stepTimer = SetTimer(nullptr, 0, 0, step);
        return held;
    }
    // The class and title of the window in front at the point.
    static std::string coverOf(POINT at) {
        HWND w = WindowFromPoint(at);
        char name[64] = {}, title[128] = {};
        GetClassNameA(w, name, sizeof name);
        GetWindowTextA(w, title, sizeof title);
        return std::string(name) + " \"" + title + "\"";
    }
    static void post(GDialog& d, u32 command) {
        unmark(d);
        PostMessageA(d.hwnd, WM_COMMAND, command, 0);
    }

    u32 kind;
    std::vector<Step> steps;
    size_t next = 0;
    int runs = 0;
    GDialog* dialog = nullptr;
    UINT_PTR stepTimer = 0, stuckTimer = 0;
    static inline ModalScript* current = nullptr;

private:
    // A dialog of the kind in its run, and its next step.
    struct Run {
        GDialog* dialog;
        size_t next;
    };
    std::vector<Run> open;

    static std::vector<ModalScript*>& live() {
        static std::vector<ModalScript*> scripts;
        return scripts;
    }
    static ModalScript* stuckOwner(UINT_PTR id) {
        for (ModalScript* s : live())
            if (id && s->stuckTimer == id) return s;
        return nullptr;
    }
    // The innermost open dialog's steps from its next one, and its limit afresh.
    void arm() {
        KillTimer(nullptr, stepTimer);
        KillTimer(nullptr, stuckTimer);
        stepTimer = stuckTimer = 0;
        if (open.empty()) return;
        dialog = open.back().dialog;
        next = open.back().next;
        stepTimer = SetTimer(nullptr, 0, 0, step);
        stuckTimer = SetTimer(nullptr, 0, stuckWaitMs(), endStuck);
    }
    void ended(GDialog* box) {
        for (size_t i = open.size(); i-- > 0;)
            if (open[i].dialog == box) {
                const bool innermost = i + 1 == open.size();
                open.erase(open.begin() + i);
                if (innermost) arm();
                return;
            }
    }
    static void CALLBACK step(HWND, UINT, UINT_PTR id, DWORD) {
        // The newest script acts.
        ModalScript* s = current;
        if (!s || id != s->stepTimer || s->next >= s->steps.size()) {
            KillTimer(nullptr, id);
            return;
        }
        Step act = s->steps[s->next++];
        try {
            act(*s->dialog);
        } catch (...) {
            ADD_FAILURE() << "a step threw";
        }
    }
    static void CALLBACK endStuck(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        ModalScript* s = stuckOwner(id);
        if (!s) return;
        s->stuckTimer = 0;
        char title[256] = {};
        GetWindowTextA(s->dialog->hwnd, title, sizeof title);
        ADD_FAILURE() << "the dialog did not end: " << s->dialog->className() << " \"" << title << "\"";
        if (GDialog* stuck = pendingModalDialog()) stuck->endDialog(-9);
    }
};
