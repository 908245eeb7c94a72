/*
 * Shows error messages one box at a time on the interface thread, whichever thread reported them.
 * queueMessageBoxRequest adds an entry to a list guarded by g_lock and queues a task that runs
 * showPendingErrorBoxes, which takes entries from the front until none is left. The lock is let go
 * while a box is built and run, so new requests can come in meanwhile. Without a list, a request
 * is shown at once, carried over to the interface thread or given to a plain box.
 */
#include "gui/kernel/error_queue.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>

#include "core/error.h"
#include "core/gstring.h"
#include "core/task_queue.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/item_base.h"
#include "gui/kernel/life_record.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_placement.h"

namespace {
struct PendingError {
    // Lets the showing loop ask whether the owner still lives when the entry's turn comes.
    GLifeRecord* owner;  // counted, may be null
    GString message;
    const MessageBoxDescription* description;
};

struct PendingList {
    std::deque<PendingError> entries;
    bool overflow = false;
    GMessageBox* showing = nullptr;  // the error box on the screen
    bool showingNow = false;         // the re-entry flag of the showing loop
    TaskRing ring;                   // the wake-up and re-caption tasks
};

// Guards the list pointer and everything in the list.
std::mutex g_lock;
PendingList* g_list = nullptr;
// Errors carried from a worker while there is no list.
TaskRing g_carried;

class WakeTask : public QueuedTask {
public:
    void run() override { showPendingErrorBoxes(); }
};

// More errors arrived while a box is open: its last button moves on to the next one.
class RecaptionTask : public QueuedTask {
public:
    void run() override {
        GMessageBox* box = nullptr;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            if (g_list && !g_list->entries.empty()) box = g_list->showing;
        }
        // Used outside the lock: the showing loop, which alone sets and deletes the box, runs on
        // the same thread as this task.
        if (box) box->showNextCaption();
    }
};

class CarriedError : public QueuedTask {
public:
    CarriedError(const char* message, const MessageBoxDescription* description)
        : message(message), description(description) {}
    void run() override { showMessageBoxNow(message.c_str(), description); }
    GString message;
    const MessageBoxDescription* description;
};

GWindow* windowOf(GItemBase* item) {
    if (GParentWindow* parent = item->asParentWindow()) return parent;
    return item->asChildWindow();
}

void release(PendingError& e) {
    if (e.owner) e.owner->release();
    e.owner = nullptr;
}
}  // namespace

void createPendingBoxList() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_list) g_list = new PendingList;
}

void deletePendingBoxList() {
    PendingList* list;
    {
        // Detached under the lock, so later requests find no list and the showing loop stops at
        // its next look.
        std::lock_guard<std::mutex> hold(g_lock);
        list = g_list;
        g_list = nullptr;
    }
    if (!list) return;
    TaskQueue::clear(list->ring);
    for (PendingError& e : list->entries) release(e);
    delete list;
}

bool pendingBoxListExists() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_list != nullptr;
}

void queueMessageBoxRequest(GWindow* owner, const char* message, const MessageBoxDescription* description) {
    if (!description) description = &mbError;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (PendingList* list = g_list) {
            if (list->overflow) return;
            size_t n = list->entries.size();
            if (n >= 20) {
                // With 20 waiting, the 21st request is replaced by a notice that messages were
                // dropped; later ones return above until the loop has emptied the list.
                list->overflow = true;
                list->entries.push_back({nullptr, GString(guiText(GuiText::BoxMessagesDropped)), &mbError});
                return;
            }
            GLifeRecord* record = owner ? owner->item()->lifeRecord() : nullptr;
            if (record) record->addRef();
            list->entries.push_back({record, GString(message), description});
            if (uiTaskQueue()) {
                // Only the first entry needs a wake-up, as the loop goes on until the list is
                // empty.
                if (n == 0) TaskQueue::enqueue(list->ring, new WakeTask);
                if (list->showing) TaskQueue::enqueue(list->ring, new RecaptionTask);
            }
            return;
        }
    }
    if (isUiThread())
        showMessageBoxNow(message, description);
    else if (uiTaskQueue())
        TaskQueue::enqueue(g_carried, new CarriedError(message, description));
    else
        plainMessageBox(description->title, message,
                        MB_TASKMODAL | MB_OK | (description == &mbError ? MB_ICONHAND : MB_ICONASTERISK));
}

void showPendingErrorBoxes() {
    if (!isUiThread()) return;
    std::unique_lock<std::mutex> hold(g_lock);
    // A box runs its own message loop, so a wake-up task can come in here again; the outer loop
    // will take the new entry.
    if (!g_list || g_list->showingNow) return;
    g_list->showingNow = true;
    // Also when a run ends by an exception.
    struct Done {
        std::unique_lock<std::mutex>& hold;
        ~Done() {
            // The scope may end with the lock held or free, and locking it twice would throw.
            if (!hold.owns_lock()) hold.lock();
            if (g_list) g_list->showingNow = false;
            if (g_list) g_list->showing = nullptr;
        }
    } done{hold};
    while (g_list && !g_list->entries.empty()) {
        PendingError entry = std::move(g_list->entries.front());
        // Popping releases nothing, as PendingError has no destructor; Release below gives up the
        // counted owner when the pass ends.
        g_list->entries.pop_front();
        hold.unlock();
        struct Release {
            PendingError& e;
            ~Release() { release(e); }
        } releasing{entry};
        if (entry.owner && entry.owner->alive()) prepareBoxOwner(windowOf(entry.owner->object));
        std::unique_ptr<GMessageBox> box(new GMessageBox(nullptr));
        bool built = box->build(entry.message.c_str(), nullptr, entry.description);
        hold.lock();
        // The list may have been deleted while the lock was free.
        if (!g_list) break;
        g_list->showing = built ? box.get() : nullptr;
        // Read in the same hold that sets showing: an error queued before it counts here, a later
        // one finds the box and queues a RecaptionTask.
        bool more = !g_list->entries.empty();
        hold.unlock();
        if (built) {
            if (more) box->showNextCaption();
            runMessageBox(box.get(), -1);
        }
        hold.lock();
        if (!g_list) break;
        // Cleared before the box is deleted, so a RecaptionTask can't pick up a dead pointer.
        g_list->showing = nullptr;
        hold.unlock();
        box.reset();
        hold.lock();
    }
    if (g_list) g_list->overflow = false;
}

u32 pendingErrorCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_list ? (u32)g_list->entries.size() : 0;
}

bool pendingErrorsOverflowed() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_list && g_list->overflow;
}
