/*
 * Drives the analyzer page: opening a file has the document parse it, hangs the root block in the
 * tree and fills the three views from the block under the tree's caret. A caret move in the binary
 * view goes the other way, finding the block at that byte and revealing it in the tree before the
 * views are filled again. All of this shares one counter, the guard: while it is above zero the
 * page ignores its tables' notifications, so changes made by the page itself do not loop back.
 * Reports and table commands run beside this path, commands going to one table at a time.
 */
#include "gui/frame/file_analyzer_placer.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

#include "core/exceptions.h"
#include "core/paths.h"
#include "gui/frame/stream_loan.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/input/busy_cursor.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window.h"
#include "gui/layout/splitter.h"
#include "gui/views/bin_view.h"
#include "gui/views/file_block_tree.h"
#include "gui/views/struct_view.h"
#include "gui/views/tab.h"
#include "gui/views/tab_window.h"

namespace {
void shellOpenDefault(GWindow* owner, const char* path) {
    ShellExecuteA(owner ? owner->hwnd : nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

// Holds the synchronisation guard for a scope, on every path.
struct GuardScope {
    // A count, not a flag, so scopes may nest: notifications are heard again only when the
    // outermost scope has ended.
    i32& guard;
    explicit GuardScope(i32& guard) : guard(guard) { ++guard; }
    ~GuardScope() { --guard; }
};

// The report kind of a path's extension, 0 for none of them.
u32 reportKindOf(const char* path) {
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '\\');
    // A dot before the last backslash belongs to a folder: "C:\v1.2\report" has its last dot at
    // index 5 and its last backslash at 7, so it has no extension.
    if (!dot || (slash && slash > dot)) return 0;
    ++dot;
    if (!strcasecmp(dot, "txt")) return ReportKind::Text;
    if (!strcasecmp(dot, "htm") || !strcasecmp(dot, "html")) return ReportKind::Html;
    if (!strcasecmp(dot, "xml")) return ReportKind::Xml;
    return 0;
}
}  // namespace

namespace AnalyzerCalls {
ShellOpen shellOpen = shellOpenDefault;
}  // namespace AnalyzerCalls

GFileAnalyzerPlacer::GFileAnalyzerPlacer(GWindow* window, AnalyzerDocument* document, GFileDialog* openDialog,
                                         GFileDialog* reportDialog, GFolderList* pickList, WindowKind* kind)
    : GFilePlacer(kind, window, openDialog, reportDialog, pickList), document(document) {
    helpPage = "analyzer.htm";
    // The tree as wide as its block, offset and size columns; the views take the rest.
    splitter = new GSplitterItem(window, false, -1, 0);
    addChild(splitter);
    tree = createFileBlockTree(splitter, window);
    tabs = new GTabWindow(window, guiText(GuiText::AnalyzerTabTitles));
    splitter->addChild(tabs);
    // The order in which the views are created gives the tab indexes used by setTabShown: 0
    // binary, 1 structure, 2 second structure.
    binView = createBinView(tabs, window);
    structView = createStructView(tabs, window);
    secondView = createStructView(tabs, window);
    for (i32 i = 0; i < 3; ++i) setTabShown(i, false);
}

// The views' windows are gone by now (they end with the window before its layout).
GFileAnalyzerPlacer::~GFileAnalyzerPlacer() { delete document; }

void GFileAnalyzerPlacer::setTabShown(i32 index, bool shown) {
    if (!tabs || !tabs->strip) return;
    if (shown)
        tabs->strip->showTab(index);
    else
        tabs->strip->hideTab(index);
}

void GFileAnalyzerPlacer::notify(u32 code) {
    GControlNotification n;
    n.source = this;
    n.code = code;
    notifyUp(this, &n);
}

// Leaves the tree alone. Both callers hold the guard around it.
void GFileAnalyzerPlacer::clearViews() {
    binView->clearSource();
    structView->clearBlock();
    secondView->clearBlock();
    for (i32 i = 0; i < 3; ++i) setTabShown(i, false);
}

const char* GFileAnalyzerPlacer::documentKindText() { return guiText(GuiText::AnalyzerKindName); }

void GFileAnalyzerPlacer::detach() {
    try {
        // The qualified call passes by this class's newDocument, which would clear the tree and
        // the views. An exception from the base ends here, so leaving the page goes on.
        GFilePlacer::newDocument();
    } catch (...) {
    }
}

void GFileAnalyzerPlacer::newDocument() {
    // The base goes first: if it throws, the tree, the views and the document are still as they
    // were. After it the tree and views are emptied before the document closes, because the blocks
    // they show belong to the document.
    GFilePlacer::newDocument();
    GuardScope scope(guard);
    tree->clearTree();
    clearViews();
    document->close();
    spreadBaseOffset(0);
    notify(AnalyzerDocumentChanged);
}

bool GFileAnalyzerPlacer::openFile(const char* path, GBag& state) {
    // The page keeps its file and its tree when the old document may not go.
    if (!GFilePlacer::openFile(path, state)) return false;
    if (!hasDocument) return true;
    {
        GuardScope scope(guard);
        // A file that cannot be parsed, or gives no root, still answers true, but without a
        // document and without the two notifications below.
        if (!document->open(path) || !document->root()) {
            GFilePlacer::newDocument();
            return true;
        }
        GTreeRoot holder{document->root(), false};
        tree->addRoot(holder);
        tree->setCaretRow(0);
    }
    // The scope above has ended, so the guard is non-zero here only when a caller holds it; then
    // the views are not filled. The caret move above went unheard, which is why this call is
    // needed.
    if (!guard) synchronise();
    // Comes after the views are filled, because the saved tab is selected only if it is visible by
    // then.
    if (state.pos < state.size) restoreViewState(state);
    notify(AnalyzerDocumentChanged);
    notify(AnalyzerFileOpened);
    return true;
}

void GFileAnalyzerPlacer::synchronise() {
    GuardScope scope(guard);
    BlockBase* block = tree->caretNode();
    if (!block) {
        clearViews();
        return;
    }
    BlockBase* root = document->root();
    // The binary view gets the whole root, not just the block; the block is marked by its rows
    // below. Each view is given a data source of its own.
    binView->setSource(root, document->newDataSource(), true, -1);
    if (binView->rowCount()) {
        // Rows count from the root's first byte. With the root at 100 and a block of 20 bytes at
        // 160, the rows are 60 to 79. An empty block uses its first row alone, as size - 1 would
        // wrap round.
        u64 first = block->start - (root ? root->start : 0);
        binView->clickRow(first, block->size ? first + block->size - 1 : first);
        binView->setCaretRow(first);
        binView->scrollRowIntoView(first);
    }
    setTabShown(0, binView->rowCount() != 0);
    // The header is cut to the block's size so that the unsigned subtraction below cannot wrap. A
    // block of 20 bytes at 160 with a header of 8 passes 168 and 12; with a size of 5 it passes
    // 165 and 0.
    u64 header = block->headerLength() < block->size ? block->headerLength() : block->size;
    structView->setBlockAndReload(block->fields(), document->newDataSource(), true, (i64)(block->start + header),
                                  (i64)(block->size - header));
    setTabShown(1, structView->rowCount() != 0);
    u64 offset = 0, size = 0;
    const FieldDescriptor* second = block->secondRecord(&offset, &size);
    // Not every block has a second record. When there is one its tab is shown without looking at
    // the row count, unlike the other two.
    if (second) {
        secondView->setBlockAndReload(second, document->newDataSource(), true, (i64)offset, (i64)size);
        setTabShown(2, true);
    } else {
        secondView->clearBlock();
        setTabShown(2, false);
    }
}

void GFileAnalyzerPlacer::spreadBaseOffset(i64 offset) {
    GuardScope scope(guard);
    GTable* views[] = {binView, structView, tree};
    for (GTable* view : views)
        if (view->baseOffset() != offset) view->setBaseOffset(offset);
}

bool GFileAnalyzerPlacer::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    // False means the notification was not handled here.
    if (guard || !n->source) return false;
    GTable* views[] = {binView, structView, secondView, tree};
    GTable* sender = nullptr;
    for (GTable* view : views)
        if (n->source == view) sender = view;
    if (!sender) return false;
    if (n->code == ViewBaseOffsetChanged) {
        spreadBaseOffset(sender->baseOffset());
        return true;
    }
    if (n->code != TableCaretMoved) return false;
    if (sender == tree) {
        synchronise();
        return true;
    }
    if (sender != binView) return false;
    BlockBase* root = document->root();
    i64 caret = binView->caretPosition();
    // The caret counts from the root's start: caret 65 with the root at 100 looks for the block
    // holding byte 165. A negative caret finds none.
    BlockBase* block = root && caret >= 0 ? findBlockAt(root, root->start + (u64)caret) : nullptr;
    // Moving within the current block must stop here, since synchronise would put the binary
    // view's caret back on the block's first row.
    if (!block || block == tree->caretNode()) return true;
    {
        // The tree's own notification is the echo: the views follow once, below.
        GuardScope scope(guard);
        tree->revealNode(block);
    }
    synchronise();
    return true;
}

GTable* GFileAnalyzerPlacer::commandTarget() {
    HWND focus = GetFocus();
    GTable* views[] = {binView, structView, secondView, tree};
    // GetFocus may return null, so the window test keeps a view without a window from matching it.
    for (GTable* view : views)
        if (view && view->hwnd && view->hwnd == focus) return view;
    return tree;
}

i32 GFileAnalyzerPlacer::commandState(u32 command) {
    if (command == AnalyzerExport) return hasDocument ? CommandEnabled : CommandDisabled;
    // Asks the same table that onCommand would run the command on, so state and action agree.
    if (command >= TableCopy && command <= TableLastCommand) return commandTarget()->commandState(command);
    return GFilePlacer::commandState(command);
}

i32 GFileAnalyzerPlacer::commandChecked(u32 command) {
    if (command >= TableCopy && command <= TableLastCommand) return commandTarget()->commandChecked(command);
    return GFilePlacer::commandChecked(command);
}

bool GFileAnalyzerPlacer::onCommand(u32 command, GStateQuery* query) {
    if (command == AnalyzerExport) {
        writeReport();
        return true;
    }
    if (command < TableCopy || command > TableLastCommand) return GFilePlacer::onCommand(command, query);
    GTable* target = commandTarget();
    // Read before the command runs, since the command may change it. The guard then hides the
    // table's own notification, so the new base is spread by hand below.
    i64 position = target->baseOffsetValue();
    bool done;
    {
        GuardScope scope(guard);
        done = target->onCommand(command, query);
    }
    if (command == TableSetBaseOffset) spreadBaseOffset(position);
    if (command == TableZeroBaseOffset) spreadBaseOffset(0);
    return done;
}

void GFileAnalyzerPlacer::saveFile(GFile& file, u32 flags) {
    // A newly created file is left empty.
    if (flags & SaveCreate) return;
    if (!hasDocument || !fileHolder.record) throw GException();
    GFile source;
    StreamLoan loan(source, &fileHolder, FileFlag::Read | RegistryMode::OthersWait);
    if (!loan.lent()) throw GException();
    i64 size = fileSize(source);
    bool ok = size >= 0 && fileCopyRange(source, 0, file, 0, size, nullptr);
    // end() stands on the left so that the loan is ended even when the copy failed; a failure of
    // either makes the save throw.
    ok = loan.end() && ok;
    if (!ok) throw GException();
}

void GFileAnalyzerPlacer::createFile(const char* path) {
    if (!pathExists(path)) GFilePlacer::createFile(path);
}

void GFileAnalyzerPlacer::writeReport() {
    if (!hasDocument || !saveDialog) return;
    if (!runFileDialog(saveDialog, 0, window, FileSave)) return;
    GString path(saveDialog->nameBuffer);
    // The extension of the chosen name decides the format. An unknown one is refused before any
    // file is opened.
    u32 kind = reportKindOf(path.c_str());
    if (!kind) {
        showMessageBox(&mbError, window, guiText(GuiText::AnalyzerBadReportType));
        return;
    }
    bool written = false;
    {
        // The file closes and the arrow returns on every path.
        BusyCursor busy;
        GFile out;
        if (::fileOpen(out, path.c_str(), FileMode::Write | FileFlag::Quiet)) {
            try {
                written = document->writeReport(out, kind);
            } catch (...) {
                written = false;
            }
            // The close stands first so that it also runs after a failed write, and a failed close
            // makes the report count as failed.
            written = fileCloseQuietly(out) && written;
        }
    }
    if (!written) {
        showMessageBox(&mbError, window, guiText(GuiText::AnalyzerReportFailed));
        return;
    }
    if (showMessageBox(&mbQuestion, window, guiText(GuiText::AnalyzerOpenReport)) == IDYES)
        AnalyzerCalls::shellOpen(window, path.c_str());
}

// The bag is read back by position, so restoreViewState must read the same parts in this same
// order.
void GFileAnalyzerPlacer::saveViewState(GBag& bag) {
    tree->saveColumns(bag);
    tree->saveCaretPath(bag);
    binView->saveColumns(bag);
    structView->saveColumns(bag);
    secondView->saveColumns(bag);
    splitter->writeState(bag);
    bagWriteU32(bag, (u32)(tabs->strip ? tabs->strip->current : 0));
}

void GFileAnalyzerPlacer::restoreViewState(GBag& bag) {
    tree->loadColumns(bag);
    // No guard is held here, so a caret notification from the tree refills the views before the
    // tab is chosen.
    tree->restoreCaretPath(bag);
    binView->loadColumns(bag);
    structView->loadColumns(bag);
    secondView->loadColumns(bag);
    splitter->readState(bag);
    u32 tab;
    bagReadU32(bag, &tab);
    // The saved tab may be hidden for the present block; then the current one stays.
    if (tabs->strip && tabs->strip->tabVisible((i32)tab)) tabs->strip->select((i32)tab);
}
