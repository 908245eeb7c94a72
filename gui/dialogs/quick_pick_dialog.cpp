/*
 * Runs a dialog for picking a file by typing, browsing or choosing from favourites and recent
 * entries. The folder and pattern members are the central state: setFolder, typed and onCommand
 * change them, and refill rebuilds both panes from them. An empty folder stands for the list of
 * drives. The four lists are working copies, filled while building and stored again by writeBack
 * when the dialog ends by OK or Cancel. Controls report through onControlNotify, which stays
 * silent while a Quiet object lives, so filling a control does not count as the user's action.
 */
#include "gui/dialogs/quick_pick_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gfile.h"
#include "core/paths.h"
#include "core/wide_text.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/controls/page_stack.h"
#include "gui/controls/status_line.h"
#include "gui/dialogs/folder_list.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/input/input_event.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/box.h"
#include "gui/views/columns.h"
#include "gui/views/list_rows.h"
#include "gui/views/tab.h"
#include "gui/views/tab_window.h"

// The tab page last shown, kept from one run of the dialog to the next: writeBack stores it and
// the build selects it again.
i32 quickPickPage = 0;

namespace {
bool g_quiet = false;  // building or refilling: notifications do not react
bool g_refilling = false;

struct Quiet {
    // The initialiser runs before the constructor's body, so it catches the old value. A nested
    // Quiet thus restores true, and the outermost one restores false.
    bool saved = g_quiet;
    Quiet() { g_quiet = true; }
    ~Quiet() { g_quiet = saved; }
};

bool askRenameText(GWindow* owner, const char* oldName, GString& newName) {
    return GInputEditStrDialog::run(owner, guiText(GuiText::QuickPickRenameTitle), guiText(GuiText::QuickPickRenameTitle),
                                    oldName, newName, 255);
}

bool hasWildcard(const char* text) { return strchr(text, '*') || strchr(text, '?'); }

bool isDriveRoot(const GString& path) {
    u32 n = path.length;
    // "C:\" ends in a separator after a colon and is a root; in "C:\data\" the separator follows a
    // letter, so it is not. "C:" without the separator does not count either.
    if (n < 2 || (path.data[n - 1] != '\\' && path.data[n - 1] != '/')) return false;
    char before = path.data[n - 2];
    return before == ':' || before == '\\' || before == '/';
}

// The label and the table share a column of their own, so the splitter around them sees one child.
// The table alone is returned, as the label needs no later access.
GBox* labelledTable(GLayoutBuilder& builder, GWindow* owner, GuiText title) {
    GColumnsItem* column = GColumnsItem::create(builder, "0000", "UC");
    GLabel::create(builder, guiText(title), 0, "U^");
    GTableDesc desc;
    desc.flags = TableToolTips | TableMultiSelect;
    GBox* box = addTable(column, owner, desc, 0, "UC");
    builder.endContainer();
    return box;
}

void message(GWindow* owner, const MessageBoxDescription* kind, GuiText text, const char* path) {
    GString s;
    stringFormat(s, guiText(text), path);
    showMessageBox(kind, owner, s.c_str());
}
}  // namespace

// A variable, so that the question for the new name can be replaced by another function of the
// same form.
QuickPickRenameAsk quickPickRenameAsk = askRenameText;

GQuickPickDialog::~GQuickPickDialog() {
    // These are the dialog's own copies; the global favourites and the pick list's entries are
    // separate and stay.
    deleteOwnedArray(recentFolders);
    deleteOwnedArray(recentFiles);
    deleteOwnedArray(favFolders);
    deleteOwnedArray(favFiles);
}

bool GQuickPickDialog::buildQuickPickContent(GFolderList* list) {
    // Lives until the end of the build, so none of the fills and selections below is taken for
    // input.
    Quiet quiet;
    pickList = list;
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, guiText(GuiText::QuickPickTitle))) return false;
    GGridLayout* grid = new GGridLayout(this, 1, 5);
    setLayoutDigits(grid, "888888");
    grid->stretchRow = 2;
    setContent(grid);
    GLayoutBuilder builder(this);
    builder.current = grid;

    GRowItem::create(builder, "08000");
    pathEdit = GEditLine::create(builder, 60, "U-");
    // A button's slot is its command less 1000: this one has 1003 and slot 3. refreshEnables
    // depends on that numbering, not on the order on screen.
    buttons[3] = GButton::create(builder, guiText(GuiText::QuickPickComplete), 0, 1003, ">-");
    builder.endContainer();

    GString titleText;
    stringFormat(titleText, "%s,%s", guiText(GuiText::QuickPickFavourites), guiText(GuiText::QuickPickRecents));
    tabs = createTabWindow("UC", builder, titleText.c_str());
    const GuiText titles[4] = {GuiText::QuickPickFavouriteFolders, GuiText::QuickPickFavouriteFiles,
                               GuiText::QuickPickRecentFolders, GuiText::QuickPickRecentFiles};
    GBox* boxes[4];
    for (u32 page = 0; page < 2; ++page) {
        GSplitterItem* split = new GSplitterItem(this, false, 200, 200);
        builder.pushContainer(split, "", "UC");
        // Page 0 fills boxes 0 and 1 with favourites, page 1 fills 2 and 3 with recent entries,
        // folders before files on each page. The titles and the four assignments after the loop
        // follow the same order.
        boxes[page * 2] = labelledTable(builder, this, titles[page * 2]);
        boxes[page * 2 + 1] = labelledTable(builder, this, titles[page * 2 + 1]);
        builder.endContainer();
    }
    builder.endContainer();
    favouriteFolderList = boxes[0];
    favouriteFileList = boxes[1];
    recentFolderList = boxes[2];
    recentFileList = boxes[3];

    GSplitterItem* split = new GSplitterItem(this, false, 160, 400);
    builder.pushContainer(split, "", "UC");
    GTableDesc desc;
    desc.flags = TableToolTips;
    folderList = addTable(split, this, desc, 0, "UC");
    fileList = GColumns::create(this);
    builder.add(fileList, "UC");
    builder.endContainer();

    GRowItem::create(builder, "08000");
    const struct {
        GuiText text;
        u32 command;
        u32 slot;
    } row[] = {{GuiText::QuickPickGo, 1000, 0},     {GuiText::QuickPickRoot, 1001, 1},
               {GuiText::QuickPickUp, 1002, 2},     {GuiText::QuickPickRename, 1004, 4},
               {GuiText::QuickPickDelete, 1005, 5}, {GuiText::QuickPickAddFavourite, 1006, 6}};
    for (const auto& b : row) buttons[b.slot] = GButton::create(builder, guiText(b.text), 0, b.command);
    GButton::create(builder, "OK", 0, 1);
    GButton::create(builder, "Cancel", 0, 2);
    builder.endContainer();
    statusLine = GStatusLine::create(builder);

    stringCopy(folder, list->folder);
    if (folder.empty()) stringCopy(folder, dataFolder());
    stringCopy(pattern, list->pattern);
    if (pattern.empty()) stringAssignText(pattern, "*.*");
    // From here on the dialog edits copies; the originals change when writeBack runs.
    stringListCopy(recentFolders, list->recentFolders);
    stringListCopy(recentFiles, list->recentNames);
    stringListCopy(favFolders, favouriteFolders());
    stringListCopy(favFiles, favouriteFiles());
    show(recentFolderList, recentFolders);
    show(recentFileList, recentFiles);
    show(favouriteFolderList, favFolders);
    show(favouriteFileList, favFiles);
    for (u32 i = 0; i < favFolders.count; ++i)
        if (textEquals(stringListAt(favFolders, i), folder.c_str())) favouriteFolderList->selection()->selectOnly(i);
    GString shown(folder.c_str());
    if (!isDriveRoot(shown)) stringAppendChar(shown, '\\');
    pathEdit->setTextQuiet(shown.c_str());
    statusLine->setFieldText(0, guiText(GuiText::QuickPickHint));
    SetWindowPos(hwnd, nullptr, 0, 0, 720, 520, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(hwnd, &client);
    // The controls get their sizes before refill puts rows into them.
    layoutContent(client.right, client.bottom);
    refill();
    pathEdit->setFocusSafe();
    // Equal start and end put the caret behind the text, ready for a file name to be typed.
    SendMessageA(pathEdit->hwnd, EM_SETSEL, shown.length, shown.length);
    // The range check covers a remembered page that this tab window does not have.
    if (tabs->strip && quickPickPage >= 0 && quickPickPage < tabs->tabCount()) tabs->strip->select(quickPickPage);
    return true;
}

void GQuickPickDialog::show(GBox* box, const StringList& list) {
    GBag none;
    box->setItems(none, -1);
    std::vector<const char*> texts;
    // A null entry becomes an empty row instead of being left out, because a row's number is used
    // as the index into the list.
    for (u32 i = 0; i < list.count; ++i) texts.push_back(stringListAt(list, i) ? stringListAt(list, i) : "");
    box->setRowText(texts.data(), (i32)texts.size(), 0);
}

void GQuickPickDialog::refill() {
    // Filling the controls can lead back here; the inner call is dropped, as the outer one is
    // already showing the current state.
    if (g_refilling) return;
    Quiet quiet;
    struct Refilling {
        // A scope object clears the flag on leaving, by an exception too; a flag left set would
        // block later refills.
        Refilling() { g_refilling = true; }
        ~Refilling() { g_refilling = false; }
    } refilling;
    RedrawLockScope lock(folderList);
    if (folder.empty()) {
        fileList->setNames({});
    } else {
        GString search(folder.c_str());
        pathJoin(search, pattern.c_str());
        fileList->setPattern(search.c_str());
    }
    std::vector<GString> names;
    if (folder.empty()) {
        u32 drives = GetLogicalDrives();
        for (u32 bit = 0; bit < 26; ++bit)
            if (drives & (1u << bit)) {
                char root[4] = {(char)('A' + bit), ':', '\\', 0};
                names.emplace_back(root);
            }
    } else {
        GString search(folder.c_str());
        pathJoin(search, "*");
        DirIterator it(search.c_str(), FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        while (it.next()) names.emplace_back(it.entry().name);
        sortNames(names);
        // Inserted after the sort so that it stays the first row. It is there at a drive root as
        // well, where going up leads to the drives.
        names.insert(names.begin(), GString(".."));
    }
    StringList rows;
    for (const GString& n : names) stringListAppend(rows, n.c_str());
    show(folderList, rows);
    deleteOwnedArray(rows);
    // Each drive with the drive image.
    if (folder.empty())
        if (ListRowModel* model = folderList->rowModel())
            for (u32 i = 0; i < model->rows.count; ++i) {
                // The row owns its object, so the old one is deleted before its place is taken.
                delete model->rows.data[i]->object;
                model->rows.data[i]->object = new ListRowImage(getImageList(QuickPickDriveImage));
            }
    refreshEnables();
}

void GQuickPickDialog::refreshEnables() {
    bool filesShown = fileList != nullptr;
    bool selected = filesShown && fileList->caret >= 0 && fileList->caret < fileList->count();
    // Indexed by button slot. At "C:\" the root button is off but the up button is on, because the
    // list of drives lies above it. Completing stays on, and the last three need a file under the
    // caret.
    bool enable[7] = {filesShown && !folder.empty(), filesShown && !folder.empty() && !isDriveRoot(folder),
                      filesShown && !folder.empty(), true, selected, selected, selected};
    for (u32 i = 0; i < 7; ++i)
        if (buttons[i] && buttons[i]->hwnd) EnableWindow(buttons[i]->hwnd, enable[i]);
}

void GQuickPickDialog::setFolder(const char* path) {
    stringAssignText(folder, path);
    if (!folder.empty()) {
        GString absolute(folder.c_str());
        normalizePath(absolute);
        // If normalising leaves nothing, the text is kept as it was given.
        if (!absolute.empty()) stringMove(folder, absolute);
    }
    GString shown(folder.c_str());
    // "C:\data" is shown as "C:\data\" so that a name can be typed straight after it; "C:\" has
    // its separator already. The folder member itself does not get the addition.
    if (!shown.empty() && !isDriveRoot(shown)) stringAppendChar(shown, '\\');
    if (pathEdit) {
        pathEdit->setTextQuiet(shown.c_str());
        SendMessageA(pathEdit->hwnd, EM_SETSEL, shown.length, shown.length);
    }
    refill();
}

GString GQuickPickDialog::selectedFile() {
    GString path;
    // The focus decides which list is meant: the recent files count while they hold it, otherwise
    // the file under the caret of the file pane. With neither, the result is empty.
    if (GetFocus() == recentFileList->hwnd && recentFileList->currentItem() >= 0 &&
        (u32)recentFileList->currentItem() < recentFiles.count)
        return GString(stringListAt(recentFiles, (u32)recentFileList->currentItem()));
    if (fileList->caret >= 0 && fileList->caret < fileList->count() && !folder.empty()) {
        stringCopy(path, folder);
        pathJoin(path, fileList->names[fileList->caret].c_str());
    }
    return path;
}

GString GQuickPickDialog::selectedFolder() {
    if (GetFocus() == recentFolderList->hwnd && recentFolderList->currentItem() >= 0 &&
        (u32)recentFolderList->currentItem() < recentFolders.count)
        return GString(stringListAt(recentFolders, (u32)recentFolderList->currentItem()));
    i32 row = folderList->currentItem();
    GString path;
    if (row < 0) return path;
    char* text = folderList->rowText((u64)row);
    // The parent row names no folder of its own, so it gives an empty path, which addTo then
    // ignores.
    if (text && strcmp(text, "..") != 0) {
        stringCopy(path, folder);
        if (folder.empty())
            stringAssignText(path, text);
        else
            pathJoin(path, text);
    }
    // rowText hands over an array that the caller has to free.
    delete[] text;
    return path;
}

void GQuickPickDialog::addTo(GBox* box, StringList& list, const char* text) {
    // An empty text or one already listed changes nothing, so a command without a selection does
    // no harm.
    if (!text || !*text || stringListIndexOf(list, text) >= 0) return;
    stringListAppend(list, text);
    show(box, list);
}

void GQuickPickDialog::removeSelected(GBox* box, StringList& list) {
    // Runs from the end because a removal moves the entries behind it. With rows 1 and 3 selected,
    // removing 3 first leaves 1 where the box still shows it; the box is redrawn after the loop.
    for (i32 i = (i32)list.count - 1; i >= 0; --i)
        if (box->isItemSelected(i)) stringListRemoveAt(list, (u32)i);
    show(box, list);
}

void GQuickPickDialog::cleanList(GBox* box, StringList& list, bool files) {
    // Goes backwards for the same reason as removeSelected. A null entry is dropped along with
    // paths that no longer name a file or folder of the wanted kind.
    for (i32 i = (i32)list.count - 1; i >= 0; --i) {
        const char* path = stringListAt(list, (u32)i);
        bool keep = path && (files ? pathIsFile(path) : pathIsDirectory(path));
        if (!keep) stringListRemoveAt(list, (u32)i);
    }
    show(box, list);
}

void GQuickPickDialog::renameSelected() {
    // Checked here again, since the F2 key gets here without regard to whether the button is
    // enabled.
    if (fileList->caret < 0 || fileList->caret >= fileList->count() || folder.empty()) return;
    GString oldName = fileList->names[fileList->caret];
    GString newName;
    if (!quickPickRenameAsk(this, oldName.c_str(), newName) || newName.empty()) return;
    // These characters would make the new name a path, while a rename has to stay in the shown
    // folder.
    if (strpbrk(newName.c_str(), "\\/:")) {
        showMessageBox(&mbError, this, guiText(GuiText::QuickPickBadName));
        return;
    }
    GString from(folder.c_str()), to(folder.c_str());
    pathJoin(from, oldName.c_str());
    pathJoin(to, newName.c_str());
    if (!moveFile(from.c_str(), to.c_str())) message(this, &mbError, GuiText::QuickPickRenameFailed, from.c_str());
    // Runs after a failure too, so the pane shows what is really on the disk.
    refill();
}

void GQuickPickDialog::deleteSelected() {
    GString path = selectedFile();
    // With the focus in the recent files, selectedFile may name an entry from there. Deleting is
    // meant for the file pane, so the path is built again from its caret.
    if (path.empty() || GetFocus() == recentFileList->hwnd) {
        if (fileList->caret < 0 || folder.empty()) return;
        stringCopy(path, folder);
        pathJoin(path, fileList->names[fileList->caret].c_str());
    }
    GString question;
    stringFormat(question, guiText(GuiText::QuickPickDeleteQuestion), path.c_str());
    // Any answer other than id 6 leaves the file alone.
    if (showMessageBox(&mbQuestion, this, question.c_str()) != 6) return;
    if (!deleteFile(path.c_str())) message(this, &mbError, GuiText::QuickPickDeleteFailed, path.c_str());
    refill();
}

bool GQuickPickDialog::accept() {
    // Taken from the edit line, which is why the callers that pick a row put its path there first.
    // The dialog ends for an existing file; otherwise it reports the path and stays open.
    stringAssignText(chosenPath, pathEdit ? pathEdit->text() : "");
    if (!chosenPath.empty() && pathIsFile(chosenPath.c_str())) {
        // Before endDialog, while the tabs and their current page can still be read.
        writeBack();
        return endDialog(1);
    }
    message(this, &mbInformation, GuiText::QuickPickNotFound, chosenPath.c_str());
    return false;
}

void GQuickPickDialog::writeBack() {
    stringListCopy(favouriteFolders(), favFolders);
    stringListCopy(favouriteFiles(), favFiles);
    // Without a pick list the favourites and the tab page are still stored.
    if (pickList) {
        stringListCopy(pickList->recentFolders, recentFolders);
        stringListCopy(pickList->recentNames, recentFiles);
        stringCopy(pickList->folder, folder);
        stringCopy(pickList->pattern, pattern);
    }
    if (tabs && tabs->pages) quickPickPage = tabs->pages->current;
}

void GQuickPickDialog::complete() {
    GString text(pathEdit->text());
    DWORD start = 0, end = 0;
    SendMessageA(pathEdit->hwnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // Text behind the end of the selection is ignored. After "re" was completed to "read" the
    // selection ends behind the "d", so completing again goes on from "read".
    if (end < text.length) stringTruncate(text, text.length - end);
    if (text.empty() || folder.empty() || hasWildcard(text.c_str())) return;
    // "D:" has no name to complete, so it is turned into the root "D:\" and opened.
    if (text.last() == ':') {
        stringAppendChar(text, '\\');
        setFolder(text.c_str());
        return;
    }
    const char* namePart = text.c_str();
    for (const char* p = text.c_str(); *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') namePart = p + 1;
    GString typedPrefix(namePart);
    GString dirText;
    stringAssign(dirText, text.c_str(), (u32)(namePart - text.c_str()));
    GString dir;
    // A drive letter with a colon or a leading double backslash makes the typed directory stand on
    // its own; otherwise it is taken from the shown folder.
    bool absolute = dirText.length >= 2 && (dirText.data[1] == ':' || (dirText.data[0] == '\\' && dirText.data[1] == '\\'));
    if (absolute) {
        stringCopy(dir, dirText);
    } else {
        stringCopy(dir, folder);
        if (!dirText.empty()) pathJoin(dir, dirText.c_str());
    }
    GString search(dir.c_str());
    stringAppendChar(typedPrefix, '*');
    pathJoin(search, typedPrefix.c_str());
    std::vector<GString> found;
    DirIterator it(search.c_str());
    while (it.next()) found.emplace_back(it.entry().name);
    if (found.empty()) return;
    sortNames(found);
    // The first match is the starting guess, and each name cuts it to the part they share.
    // "readme.txt" and "readout.txt" leave "read". Letter case is ignored in the comparison, and
    // the result keeps the case of the first name.
    GString common(found[0].c_str());
    for (const GString& name : found) {
        u32 n = 0;
        while (n < common.length && n < name.length &&
               lowerCharacter((u8)common.data[n]) == lowerCharacter((u8)name.data[n]))
            ++n;
        stringTruncate(common, common.length - n);
    }
    GString full(dir.c_str());
    pathJoin(full, common.c_str());
    // With a single match nothing was cut off, so this is the entry's full path. Several matches
    // count as unfinished even when the shared part happens to name a folder.
    bool folderDone = found.size() == 1 && pathIsDirectory(full.c_str());
    GString completed(dirText.c_str());
    stringAppend(completed, common.c_str());
    if (folderDone) stringAppendChar(completed, '\\');
    pathEdit->setTextQuiet(completed.c_str());
    // Selects the added part: "re" completed to "read" selects from 2 to 4, so the next key typed
    // replaces the guess.
    SendMessageA(pathEdit->hwnd, EM_SETSEL, text.length, completed.length);
    if (folderDone) {
        stringCopy(folder, full);
        refill();
        SendMessageA(pathEdit->hwnd, EM_SETSEL, text.length, completed.length);
    } else {
        stringCopy(typedName, common);
        refill();
    }
}

void GQuickPickDialog::typed() {
    GString text(pathEdit->text());
    const char* name = text.c_str();
    for (const char* p = text.c_str(); *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    // A name such as "*.txt" becomes the pattern at once and filters the file pane. A plain name
    // moves to the matching file instead, and an empty one does nothing there.
    if (hasWildcard(name)) {
        stringAssignText(pattern, name);
        refill();
        return;
    }
    stringAssignText(typedName, name);
    if (*name) fileList->findTyped(name);
}

bool GQuickPickDialog::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case 1: {
        GString text(pathEdit ? pathEdit->text() : "");
        // A folder's name opens that folder; anything else, an empty text included, goes to
        // accept, which reports it if it is no file.
        if (!text.empty() && !pathIsFile(text.c_str()) && pathIsDirectory(text.c_str())) {
            setFolder(text.c_str());  // Enter on a folder goes there
            return true;
        }
        accept();
        return true;
    }
    case 2:
        // Cancel keeps the changed lists, folder and pattern as well; the result 2 is what sets it
        // apart from a pick.
        writeBack();
        endDialog(2);
        return true;
    case 1000: {
        GString text(pathEdit->text());
        const char* name = text.c_str();
        for (const char* p = text.c_str(); *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
        GString dir;
        stringAssign(dir, text.c_str(), (u32)(name - text.c_str()));
        // For "C:\data\*.txt" the pattern becomes "*.txt" and "C:\data\" goes to setFolder.
        // Without a wildcard the pattern goes back to the pick list's, or to "*.*" if that is
        // empty. It has to be set first, because setFolder refills the panes with it.
        if (hasWildcard(name)) stringAssignText(pattern, name);
        else if (pickList) stringCopy(pattern, pickList->pattern.empty() ? GString("*.*") : pickList->pattern);
        if (!dir.empty()) setFolder(dir.c_str());
        else refill();
        pathEdit->setFocusSafe();
        return true;
    }
    case 1001: {
        if (folder.empty()) return true;
        GString root(folder.c_str());
        // Takes off one component at a time until a root is reached or nothing more can be
        // removed.
        while (!isDriveRoot(root) && pathRemoveLastComponent(root)) {
        }
        setFolder(root.c_str());
        return true;
    }
    case 1002: {
        GString up(folder.c_str());
        // Going up from a root gives the empty folder, which shows the drives.
        if (isDriveRoot(up) || !pathRemoveLastComponent(up)) stringClear(up);
        setFolder(up.c_str());
        return true;
    }
    case 1003: complete(); return true;
    case 1004: renameSelected(); return true;
    case 1005: deleteSelected(); return true;
    case 1006: addTo(favouriteFileList, favFiles, selectedFile().c_str()); return true;
    case 1007: addTo(favouriteFolderList, favFolders, selectedFolder().c_str()); return true;
    case 1008: case 1009: case 1010: case 1011: {
        if (showMessageBox(&mbQuestion, this, guiText(GuiText::QuickPickClearQuestion)) != 6) return true;
        // Both arrays are indexed by the command less 1000 and 8, so their order has to match the
        // commands: 1010 is index 2, the favourite folders, in each.
        StringList* lists[4] = {&recentFolders, &recentFiles, &favFolders, &favFiles};
        GBox* boxes[4] = {recentFolderList, recentFileList, favouriteFolderList, favouriteFileList};
        stringListClear(*lists[command - 1008]);
        show(boxes[command - 1008], *lists[command - 1008]);
        return true;
    }
    case 1012: removeSelected(recentFileList, recentFiles); return true;
    case 1013: removeSelected(recentFolderList, recentFolders); return true;
    case 1014: removeSelected(favouriteFileList, favFiles); return true;
    case 1015: removeSelected(favouriteFolderList, favFolders); return true;
    case 1016: cleanList(favouriteFileList, favFiles, true); return true;
    case 1017: cleanList(favouriteFolderList, favFolders, false); return true;
    case 1018: cleanList(recentFileList, recentFiles, true); return true;
    case 1019: cleanList(recentFolderList, recentFolders, false); return true;
    default: return GDialog::onCommand(command, query);
    }
}

i32 GQuickPickDialog::commandState(u32 command) {
    // Reported as enabled whatever is selected; the methods behind the commands test for a usable
    // file or folder themselves.
    if (command >= 1000 && command <= 1019) return CommandEnabled;
    return GDialog::commandState(command);
}

i32 GQuickPickDialog::handleKey(GInputEvent* e) {
    if (e->kind == KeyDown && !e->mouse) {
        u32 command = 0;
        if (e->isKeyDown(VK_F2)) command = 1004;
        else if (e->isKeyDown(VK_F8)) command = 1005;
        else if (e->isKeyDown(VK_UP, ModAlt)) command = 1002;
        else if (e->isKeyDown(VK_DIVIDE)) command = 1001;
        else if (e->isKeyDown(0xC0)) command = 1000;
        if (command) {
            // Calls the command directly and returns, so the base class does not see the key as
            // well.
            onCommand(command, nullptr);
            return 2;
        }
    }
    return GDialog::handleKey(e);
}

bool GQuickPickDialog::onControlNotify(void* notification) {
    if (g_quiet) return false;
    const GControlNotification* n = static_cast<const GControlNotification*>(notification);
    GItemBase* source = n->source;
    if (source == static_cast<GItemBase*>(pathEdit) && n->code == 0) {
        typed();
        return false;
    }
    if (source == static_cast<GItemBase*>(fileList)) {
        if (n->code == ColumnsActivated && n->value >= 0 && n->value < fileList->count()) {
            GString path(folder.c_str());
            pathJoin(path, fileList->names[n->value].c_str());
            // accept reads the edit line, so the path goes there first; setting it quietly keeps
            // typed from reacting.
            pathEdit->setTextQuiet(path.c_str());
            accept();
            return true;
        }
        if (n->code == ColumnsContext) {
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, 1004, guiText(GuiText::QuickPickRename));
            AppendMenuA(menu, MF_STRING, 1005, guiText(GuiText::QuickPickDelete));
            AppendMenuA(menu, MF_STRING, 1006, guiText(GuiText::QuickPickAddFavourite));
            POINT p;
            GetCursorPos(&p);
            // With these flags the menu returns the chosen command instead of sending it, and 0
            // when it is dismissed. The command therefore runs by hand, after the menu is
            // destroyed.
            u32 chosen = (u32)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, hwnd, nullptr);
            DestroyMenu(menu);
            if (chosen) onCommand(chosen, nullptr);
            return true;
        }
        // Other notices of the file pane may mean that the caret moved, which decides whether
        // rename, delete and add are possible.
        refreshEnables();
        return false;
    }
    if (n->code != 2) return false;  // activation
    i32 row = (i32)n->value;
    if (source == static_cast<GItemBase*>(folderList)) {
        char* text = folderList->rowText((u64)row);
        // Copied before the array is freed; setFolder also refills this list, so the row's text
        // must not be needed from it any more.
        GString name(text);
        delete[] text;
        if (stringEquals(name, "..")) {
            onCommand(1002, nullptr);
        } else if (folder.empty()) {
            setFolder(name.c_str());
        } else {
            GString path(folder.c_str());
            pathJoin(path, name.c_str());
            setFolder(path.c_str());
        }
        return true;
    }
    if (source == static_cast<GItemBase*>(recentFolderList) || source == static_cast<GItemBase*>(favouriteFolderList)) {
        const StringList& list = source == static_cast<GItemBase*>(recentFolderList) ? recentFolders : favFolders;
        // Entries are in row order, so the row serves as the index; the range check covers an
        // activation that carries no valid row.
        if (row >= 0 && (u32)row < list.count) setFolder(stringListAt(list, (u32)row));
        return true;
    }
    if (source == static_cast<GItemBase*>(recentFileList) || source == static_cast<GItemBase*>(favouriteFileList)) {
        const StringList& list = source == static_cast<GItemBase*>(recentFileList) ? recentFiles : favFiles;
        if (row >= 0 && (u32)row < list.count) {
            pathEdit->setTextQuiet(stringListAt(list, (u32)row));
            // A picked entry ends the dialog if the file still exists. If it is gone, accept says
            // so and the dialog stays open with the path in the edit line.
            accept();
        }
        return true;
    }
    return false;
}
