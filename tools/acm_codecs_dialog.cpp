/*
 * Lists the machine's ACM drivers by priority and lets the user reorder, enable, configure and
 * install them. refreshDrivers enumerates into the drivers vector, which the table's model reads
 * in place, and ends in selectDriver, which opens the driver and fills the buttons, the details
 * and the format tree. A caret move in the tree comes through onControlNotify to showTreeItem,
 * which opens the driver again and fills the structure views. While filling is set, driver list
 * and check box notifications are taken as the page's own doing; busy keeps one command from
 * starting inside another. Moves and enabling also refresh the other pages in openPages.
 */
#include "tools/acm_codecs_dialog.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/block_data_source.h"
#include "core/error.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/paint/saved_dc.h"
#include "gui/views/report_row.h"
#include "gui/views/struct_view.h"
#include "gui/views/table.h"
#include "gui/views/tree_table.h"
#include "mm/acm_drivers.h"
#include "mm/mm_error.h"
#include "mm/mm_texts.h"
#include "mm/sound_format.h"
#include "tools/codec_install.h"

#ifndef _WIN64
// Checked in 32-bit builds only, because the record holds an icon handle, which is wider in 64-bit
// ones.
static_assert(sizeof(ACMDRIVERDETAILSA) == 920, "the stored driver record");
#endif

namespace {
intptr_t systemDriverMessage(HACMDRIVER driver, u32 message, intptr_t p1, intptr_t p2) {
    return (intptr_t)acmDriverMessage(driver, message, (LPARAM)p1, (LPARAM)p2);
}

// One dialog object serves all pages and is built at the first call. It takes the address of the
// filter's table entry, not the text itself.
GFileDialog* codecDialog() {
    static GFileDialog dialog(const_cast<char**>(&kxmmTexts[(u32)MmText::AcmInstallFilter]), "dll", "$e\\Data\\codecs");
    return &dialog;
}

// The path is copied out of the shared dialog's buffer, which the next run may overwrite. On
// Cancel it stays as the caller passed it.
bool systemChooseCodecFile(GWindow* owner, GString& path) {
    GFileDialog* dialog = codecDialog();
    dialog->ofn.lpstrTitle = mmText(MmText::AcmInstallTitle);
    if (!runFileDialog(dialog, 0, owner, FileOpenOne)) return false;
    stringAssign(path, dialog->nameBuffer, (u32)strlen(dialog->nameBuffer));
    return true;
}

// Describes the raw bytes of the structure to a view: name, offset, size and type, ended by the
// row with a null name. The offsets come from offsetof, so they follow the build's own layout.
const FieldDescriptor tagFields[] = {
    {"cbStruct", offsetof(ACMFORMATTAGDETAILSA, cbStruct), 4, FieldType::DWord, nullptr},
    {"dwFormatTagIndex", offsetof(ACMFORMATTAGDETAILSA, dwFormatTagIndex), 4, FieldType::DWord, nullptr},
    {"dwFormatTag", offsetof(ACMFORMATTAGDETAILSA, dwFormatTag), 4, FieldType::DWord, nullptr},
    {"cbFormatSize", offsetof(ACMFORMATTAGDETAILSA, cbFormatSize), 4, FieldType::DWord, nullptr},
    {"fdwSupport", offsetof(ACMFORMATTAGDETAILSA, fdwSupport), 4, FieldType::DWord, nullptr},
    {"cStandardFormats", offsetof(ACMFORMATTAGDETAILSA, cStandardFormats), 4, FieldType::DWord, nullptr},
    {"szFormatTag", offsetof(ACMFORMATTAGDETAILSA, szFormatTag), ACMFORMATTAGDETAILS_FORMATTAG_CHARS,
     FieldType::Asciiz, nullptr},
    {nullptr, 0, 0, FieldType::None, nullptr},
};

// pwfx is as wide as a pointer, so its type follows the build: a QWord of 8 bytes or a DWord of 4.
// It shows only an address; the format it points to goes to the other two views.
const FieldDescriptor formatFields[] = {
    {"cbStruct", offsetof(ACMFORMATDETAILSA, cbStruct), 4, FieldType::DWord, nullptr},
    {"dwFormatIndex", offsetof(ACMFORMATDETAILSA, dwFormatIndex), 4, FieldType::DWord, nullptr},
    {"dwFormatTag", offsetof(ACMFORMATDETAILSA, dwFormatTag), 4, FieldType::DWord, nullptr},
    {"fdwSupport", offsetof(ACMFORMATDETAILSA, fdwSupport), 4, FieldType::DWord, nullptr},
    {"pwfx", offsetof(ACMFORMATDETAILSA, pwfx), sizeof(void*), sizeof(void*) == 8 ? FieldType::QWord : FieldType::DWord,
     nullptr},
    {"cbwfx", offsetof(ACMFORMATDETAILSA, cbwfx), 4, FieldType::DWord, nullptr},
    {"szFormat", offsetof(ACMFORMATDETAILSA, szFormat), ACMFORMATDETAILS_FORMAT_CHARS, FieldType::Asciiz, nullptr},
    {nullptr, 0, 0, FieldType::None, nullptr},
};

// A copy of the bytes for a view that owns its source.
MemoryDataSource* ownedCopy(const void* bytes, u32 size) {
    // A size of 0 still asks for one byte, since malloc(0) may return null.
    u8* copy = (u8*)malloc(size ? size : 1);
    memcpy(copy, bytes, size);
    return new MemoryDataSource(copy, size, true);
}

// Default images: a filled square, green for an enabled driver, grey for a disabled one.
const COLORREF enabledImage = RGB(0, 128, 0);
const COLORREF disabledImage = RGB(128, 128, 128);
// In pixels. Rows are 16 + 4 = 20 high, and the names start 20 from the left edge of their cell.
const i32 iconSize = 16;

// The driver list: names with the icon in the first column.
class DriverTableModel : public GTableModel {
public:
    // Holds a reference to the page's vector, not a copy, so the table must be reloaded whenever
    // the vector changes.
    explicit DriverTableModel(std::vector<AcmDriverEntry>& rows) : rows(rows) {}
    u64 rowCount() override { return rows.size(); }
    i32 columnCount() override { return 2; }
    // The texts point into the entries and are valid only until the vector is next rebuilt. A row
    // past the end gives null, which covers a table that still counts rows the vector has lost.
    const char* cellText(GString&, u64 index, i32 column) override {
        if (index >= rows.size()) return nullptr;
        return column == 0 ? rows[index].details.szShortName : rows[index].details.szLongName;
    }
    // The editing calls do nothing and report 0 rows: the rows come only from the driver
    // enumeration.
    void clearRows() override {}
    void removeRows(u64, u64) override {}
    u64 appendRows(const char* const*, i32) override { return 0; }
    u64 insertRows(u64, const char* const*, i32) override { return 0; }
    std::vector<AcmDriverEntry>& rows;
};

// Adds to the plain table the icon in the first column and Ctrl+Up and Ctrl+Down for moving the
// selected driver.
class DriverTable : public GTable {
public:
    DriverTable(GWindow* owner, AcmCodecsDialog* page) : GTable(owner), page(page) {}

    i32 handleKey(GInputEvent* event) override {
        const bool up = event->isKeyDown(VK_UP, ModCtrl), down = event->isKeyDown(VK_DOWN, ModCtrl);
        if (up || down) {
            GButton* button = up ? page->upButton : page->downButton;
            // The button's state tells whether the move is possible. Going through onCommand puts
            // the key under the same busy guard as a click.
            if (button && IsWindowEnabled(button->hwnd)) page->onCommand(up ? page->MoveUp : page->MoveDown, nullptr);
            // Also returned when the button is disabled, so the key never reaches the base class
            // and its own handling of the arrows.
            return 1;
        }
        return GTable::handleKey(event);
    }

protected:
    void paintCell(GSavedDC& dc, const RECT& cell, u64 row, i32 column, bool selected) override {
        if (column != 0 || row >= page->drivers.size()) return GTable::paintCell(dc, cell, row, column, selected);
        const AcmDriverEntry& d = page->drivers[row];
        // Centres the icon in the row: in a cell 20 high it starts (20 - 16) / 2 = 2 below the
        // top.
        const i32 y = cell.top + (cell.bottom - cell.top - iconSize) / 2;
        // A disabled driver gets the grey square even when it has an icon of its own; the green
        // one is for an enabled driver without an icon.
        if (d.enabled() && d.details.hicon) {
            DrawIconEx(dc.dc(), cell.left + 2, y, d.details.hicon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
        } else {
            HBRUSH brush = CreateSolidBrush(d.enabled() ? enabledImage : disabledImage);
            RECT square{cell.left + 2, y, cell.left + 2 + iconSize, y + iconSize};
            FillRect(dc.dc(), &square, brush);
            DeleteObject(brush);
        }
        RECT text = cell;
        // The base class gets only the rest of the cell, so its painting does not cover the icon.
        text.left += iconSize + 4;
        GTable::paintCell(dc, text, row, column, selected);
    }

private:
    AcmCodecsDialog* page;
};

// A tree item: a format tag (format -1) or one of its formats.
class AcmTreeRow : public ReportRow {
public:
    AcmTreeRow(BlockBase* parent, const char* text, u32 tag, i64 format)
        : ReportRow(parent, text, ""), tagIndex(tag), formatIndex(format) {
        columnCount = 1;
    }
    u32 tagIndex;
    // Wider than the driver's u32 index, so that -1 can mark a tag without taking a valid index
    // away.
    i64 formatIndex;
};

// The selected driver opened for the length of a scope; a failure is reported.
struct OpenedCodec {
    // On failure driver is null, and users must test it before any call. The destructor closes the
    // driver on every way out of the scope, early returns included.
    OpenedCodec(GWindow* window, HACMDRIVERID id) : handler(window) {
        if (!openAcmDriver((void**)&driver, id, &handler)) driver = nullptr;
    }
    ~OpenedCodec() {
        if (driver) closeAcmDriver(driver, nullptr);
    }
    WindowErrorHandler handler;
    HACMDRIVER driver = nullptr;
};
}  // namespace

AcmPageCalls acmPageCalls = {systemDriverMessage, systemChooseCodecFile};

// The pointers do not own the pages: the constructor adds each page and the destructor takes it
// out.
std::vector<AcmCodecsDialog*>& AcmCodecsDialog::openPages() {
    static std::vector<AcmCodecsDialog*> pages;
    return pages;
}

// Each container becomes the builder's current one until endContainer, so the order of calls is
// the layout. The splitter gets two parts: the driver list with its buttons and details, then the
// format tree with the three views. The first refresh comes last because it writes to all of
// these.
AcmCodecsDialog::AcmCodecsDialog(GWindow* window) : GPlacer(window) {
    helpPage = "acm.htm";
    openPages().push_back(this);
    splitter = new GSplitterItem(window, true, 1, 1);
    addChild(splitter);
    GLayoutBuilder b(window);
    b.current = splitter;

    GColumnsItem::create(b, "88880", "UC");
    GTableDesc table;
    table.columnCount = 2;
    table.columnSpec = mmText(MmText::AcmDriverColumns);
    table.model = new DriverTableModel(drivers);
    table.rowHeight = iconSize + 4;
    DriverTable* list = new DriverTable(window, this);
    // If the window cannot be made, driverTable stays null, which is why later code tests it
    // before use.
    if (list->create(table)) {
        b.current->addChild(list);
        setAlignmentCode(list, "UC");
        driverTable = list;
    } else {
        delete list;
    }
    GRowItem::create(b, "08000");
    upButton = GButton::create(b, mmText(MmText::AcmMoveUp), 0, MoveUp, "<C");
    downButton = GButton::create(b, mmText(MmText::AcmMoveDown), 0, MoveDown, "<C");
    enabledBox = GCheckBoxItem::create(b, mmText(MmText::AcmEnabled), 0, "<C");
    installButton = GButton::create(b, mmText(MmText::AcmInstall), 0, Install, "<C");
    aboutButton = GButton::create(b, mmText(MmText::AcmAbout), 0, About, "<C");
    configureButton = GButton::create(b, mmText(MmText::AcmConfigure), 0, Configure, "<C");
    b.endContainer();
    details = GMultiLabel::create(b, "", 60, 6, MultiWidthChars | MultiHeightChars | MultiBorder | MultiCopy, "UC");
    b.endContainer();

    GRowItem::create(b, "88800");
    GTableDesc tree;
    tree.columnCount = 1;
    tree.columnSpec = mmText(MmText::AcmFormatTags);
    tagTree = createTreeTable(b.current, window, tree);
    // The format list keeps its width for its entries; the views share the rest.
    if (tagTree) setAlignmentCode(tagTree, "<C");
    for (u32 i = 0; i < 3; ++i) {
        GColumnsItem::create(b, "08000", "UC");
        // Only the first title changes later, with the kind of tree item. The other two views both
        // show the WAVEFORMATEX, one by fields and one as a single block of bytes.
        titles[i] = GLabel::create(b, i == 0 ? "ACMFORMATTAGDETAILS" : "WAVEFORMATEX", 0, "<^");
        views[i] = createStructView(b.current, window, "UC");
        // Name and value first: narrow views show them without scrolling.
        if (views[i]) {
            views[i]->columns.moveColumn(0, 2);
            views[i]->columns.moveColumn(1, 4);
        }
        b.endContainer();
    }
    b.endContainer();
    // The first driver shown at the start, its row selected.
    refreshDrivers(-1);
    if (!drivers.empty() && driverTable) {
        // Setting the caret would otherwise select the driver through onControlNotify; the
        // selection is made once, below.
        filling = true;
        driverTable->setCaretRow(0);
        driverTable->clickRow(0, 0);
        filling = false;
        selectDriver(0);
    }
}

AcmCodecsDialog::~AcmCodecsDialog() {
    // Without this, a move or enable on another page would refresh a page that no longer exists.
    std::vector<AcmCodecsDialog*>& pages = openPages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

const char* AcmCodecsDialog::firstCaption() { return mmText(MmText::AcmCaption); }

// Rebuilds the vector, then reloads the table over it, then selects. The old selection is not
// kept, so a caller that wants it back passes its row.
void AcmCodecsDialog::refreshDrivers(i64 row) {
    std::vector<AcmDriverInfo> found;
    WindowErrorHandler handler(window);
    // Emptied before the enumeration, so if that fails the page shows an empty list and no
    // selection.
    drivers.clear();
    if (enumAcmDrivers(found, true, nullptr)) {
        for (const AcmDriverInfo& info : found) {
            AcmDriverEntry e;
            e.id = (HACMDRIVERID)info.id;
            // A driver whose details cannot be read gets no row.
            if (!getAcmDriverDetails(info.id, &e.details, &handler)) continue;
            // The enumeration knows the disabled state; the driver's own details may not.
            e.details.fdwSupport |= info.support & ACMDRIVERDETAILS_SUPPORTF_DISABLED;
            drivers.push_back(e);
        }
    }
    // A row the new list no longer has means no selection: row 3 of 3 drivers becomes -1.
    if (row >= (i64)drivers.size()) row = -1;
    filling = true;
    if (driverTable) {
        driverTable->reload(row < 0 ? 0 : (u64)row);
        // No driver chosen: no row looks selected (a single selection is its caret).
        if (row < 0) {
            driverTable->clearSelection();
            driverTable->selection()->setCaret(-1);
        }
        if (driverTable->hwnd) InvalidateRect(driverTable->hwnd, nullptr, FALSE);
    }
    filling = false;
    // Called even if the row number is the same, since another driver or another state may now
    // stand there.
    selectDriver(row);
}

void AcmCodecsDialog::setButtonEnabled(GButton* button, bool enabled) {
    if (button && button->hwnd) EnableWindow(button->hwnd, enabled);
}

// Clearing the two flags also makes about and configure do nothing until a driver has been asked
// again.
void AcmCodecsDialog::clearSelectionViews() {
    aboutSupported = configureSupported = 0;
    if (details) details->setText("");
    if (tagTree) tagTree->clearTree();
    for (GStructView* v : views)
        if (v) v->clearBlock();
}

// Everything is emptied first, so each early return leaves a blank page and not the details of the
// previous driver. A row outside the list counts as none.
void AcmCodecsDialog::selectDriver(i64 row) {
    selected = row >= 0 && row < (i64)drivers.size() ? row : -1;
    clearSelectionViews();
    const bool any = selected >= 0;
    // With three drivers, row 0 can only go down, row 1 both ways and row 2 only up.
    setButtonEnabled(upButton, any && selected > 0);
    setButtonEnabled(downButton, any && selected + 1 < (i64)drivers.size());
    if (enabledBox) {
        // Without the flag, the check box's notification would run enableChanged and change the
        // driver just selected.
        filling = true;
        enabledBox->setChecked(any && drivers[(size_t)selected].enabled());
        filling = false;
        if (enabledBox->hwnd) EnableWindow(enabledBox->hwnd, any);
    }
    // Both stay disabled unless the driver opens and its answers below allow them.
    setButtonEnabled(aboutButton, false);
    setButtonEnabled(configureButton, false);
    if (!any) return;
    const AcmDriverEntry& d = drivers[(size_t)selected];
    OpenedCodec open(window, d.id);
    if (!open.driver) return;
    // The -1 in place of a window only asks whether there is an about box and shows none; 0 means
    // yes. One driver, known by its short name, counts as having one whatever it answers. The
    // configure query is the other way round: there, nonzero means yes.
    aboutSupported = acmPageCalls.driverMessage(open.driver, ACMDM_DRIVER_ABOUT, -1, 0) == 0 ||
                     !strcmp(d.details.szShortName, "LAME MP3");
    configureSupported = acmPageCalls.driverMessage(open.driver, DRV_QUERYCONFIGURE, 0, 0) != 0;
    setButtonEnabled(aboutButton, aboutSupported);
    setButtonEnabled(configureButton, configureSupported);

    GString text;
    const ACMDRIVERDETAILSA& r = d.details;
    // The version packs major, minor and build into 8, 8 and 16 bits: 0x04010203 prints as
    // 4.01.515.
    stringFormat(text, "%s: %s\r\n%s: %s\r\n%s: %s\r\n%s: %s\r\n%s: %s\r\n%s: %u.%02u.%u\r\n%s: 0x%08lX",
                 mmText(MmText::AcmShortName), r.szShortName, mmText(MmText::AcmLongName), r.szLongName,
                 mmText(MmText::AcmCopyright), r.szCopyright, mmText(MmText::AcmLicensing), r.szLicensing,
                 mmText(MmText::AcmFeatures), r.szFeatures, mmText(MmText::AcmVersion),
                 (unsigned)(r.vdwDriver >> 24), (unsigned)((r.vdwDriver >> 16) & 0xFF),
                 (unsigned)(r.vdwDriver & 0xFFFF), mmText(MmText::AcmSupport), (unsigned long)r.fdwSupport);
    if (details) details->setText(text.c_str());

    if (!tagTree) return;
    for (u32 t = 0; t < r.cFormatTags; ++t) {
        ACMFORMATTAGDETAILSA tag;
        const bool tagRead = getDriverFormatTagDetails(open.driver, t, &tag, nullptr);
        GTreeRoot root;
        // A tag that cannot be read still gets a row, with a substitute text and no formats below
        // it.
        AcmTreeRow* item = new AcmTreeRow(nullptr, tagRead ? tag.szFormatTag : mmText(MmText::AcmTagUnreadable), t, -1);
        root.node = item;
        // The item was made with new here and no other pointer to it is kept, so the tree has to
        // own it.
        root.owned = true;
        if (tagRead) {
            for (u32 f = 0; f < tag.cStandardFormats; ++f) {
                ACMFORMATDETAILSA format;
                AcmFormatBytes bytes;
                const bool read = getAcmFormatDetails(open.driver, tag.dwFormatTag, f, &format, &bytes, nullptr);
                // The row is tied to its tag through the parent argument. It keeps only the two
                // indexes, from which showTreeItem asks the driver again.
                new AcmTreeRow(item, read ? format.szFormat : mmText(MmText::AcmFormatUnreadable), t, f);
            }
        }
        tagTree->addRoot(root);
    }
    // Done once after all roots are in. The selection is then cleared, so no item looks chosen
    // while the structure views are empty.
    tagTree->rebuildRows(0);
    tagTree->reload(0);
    tagTree->clearSelection();
    if (tagTree->hwnd) InvalidateRect(tagTree->hwnd, nullptr, TRUE);
}

void AcmCodecsDialog::fitViews() {
    for (GStructView* v : views)
        if (v)
            for (i32 c = 0; c < 4; ++c) v->fitColumnWidths(c, true);
}

// No driver stays open between selections, so the item's indexes are turned into details by
// opening it anew.
void AcmCodecsDialog::showTreeItem() {
    AcmTreeRow* item = tagTree ? dynamic_cast<AcmTreeRow*>(tagTree->caretNode()) : nullptr;
    if (!item || selected < 0) return;
    // A tag fills only the first view, so the other two must not keep the format shown before.
    for (GStructView* v : views) v->clearBlock();
    OpenedCodec open(window, drivers[(size_t)selected].id);
    if (!open.driver) return;
    ACMFORMATTAGDETAILSA tag;
    // Needed for a format too: the item holds the tag's index, but the format query wants the
    // tag's dwFormatTag.
    if (!getDriverFormatTagDetails(open.driver, item->tagIndex, &tag, nullptr)) return;
    if (item->formatIndex < 0) {
        titles[0]->setText("ACMFORMATTAGDETAILS");
        views[0]->setBlockAndReload(tagFields, ownedCopy(&tag, sizeof tag), true, 0);
    } else {
        ACMFORMATDETAILSA format;
        AcmFormatBytes bytes;
        if (!getAcmFormatDetails(open.driver, tag.dwFormatTag, (u32)item->formatIndex, &format, &bytes, nullptr))
            return;
        titles[0]->setText("ACMFORMATDETAILS");
        views[0]->setBlockAndReload(formatFields, ownedCopy(&format, sizeof format), true, 0);
        // Points into bytes, which ends with this block, so the views below get copies.
        const WAVEFORMATEX* wave = asFormat(bytes);
        // waveFields and blockFields are members, so the descriptions handed to the views outlive
        // this call.
        waveFields = formatBlockFields(wave);
        const u32 size = (u32)bytes.size();
        // A single binary field over the whole block, so any codec data behind the fixed
        // WAVEFORMATEX part is shown as well.
        blockFields[0] = {"WAVEFORMATEX", 0, size, FieldType::Binary, nullptr};
        blockFields[1] = {nullptr, 0, 0, FieldType::None, nullptr};
        views[1]->setBlockAndReload(waveFields.fields, ownedCopy(wave, size), true, 0);
        // A second copy, because each view owns its source and a shared one would be freed twice.
        views[2]->setBlockAndReload(blockFields, ownedCopy(wave, size), true, 0);
    }
    fitViews();
}

void AcmCodecsDialog::move(bool up) {
    if (selected < 0 || (up && selected == 0) || (!up && selected + 1 >= (i64)drivers.size())) return;
    // Copied first, because the refresh rebuilds the vector and the driver has to be found again
    // by its id.
    const HACMDRIVERID id = drivers[(size_t)selected].id;
    // Priorities count from 1: the row above is the row index, the row below the index + 2.
    const u32 priority = (u32)(up ? selected : selected + 2);
    WindowErrorHandler handler(window);
    // The begin and end of a change take no driver: the change itself goes between them.
    if (!setAcmDriverPriority(nullptr, 0, ACM_DRIVERPRIORITYF_BEGIN, &handler)) return;
    // The result is only kept here: the change must be ended even when it failed, or the ACM would
    // go on holding back its change notifications.
    const bool moved = setAcmDriverPriority(id, priority, 0, &handler);
    setAcmDriverPriority(nullptr, 0, ACM_DRIVERPRIORITYF_END, &handler);
    if (!moved) return;
    for (AcmCodecsDialog* page : openPages()) {
        if (page == this) continue;
        // Another page loses its selection, since its row number may now stand for a different
        // driver.
        page->refreshDrivers(-1);
    }
    refreshDrivers(-1);
    // The row is looked up by id, not computed from the move. If the driver is gone, nothing stays
    // selected.
    for (size_t i = 0; i < drivers.size(); ++i)
        if (drivers[i].id == id) {
            filling = true;
            if (driverTable) driverTable->setCaretRow(i);
            filling = false;
            selectDriver((i64)i);
        }
}

// Runs after the box has already flipped, so its present state is the one wanted. Only disabling
// asks first.
void AcmCodecsDialog::enableChanged() {
    if (!enabledBox || selected < 0) return;
    const bool enable = enabledBox->isChecked();
    if (!enable && showMessageBox(&mbQuestion, window, mmText(MmText::AcmDisableQuestion)) != IDYES) {
        // Sends no second change: onControlNotify has set busy and ignores the notification.
        enabledBox->setChecked(1);
        return;
    }
    WindowErrorHandler handler(window);
    const i64 row = selected;
    // Priority 0 leaves the driver's place as it is; only the flag takes effect.
    if (!setAcmDriverPriority(drivers[(size_t)row].id, 0,
                              enable ? ACM_DRIVERPRIORITYF_ENABLE : ACM_DRIVERPRIORITYF_DISABLE, &handler))
        return;
    // Each page keeps its own row, and -1 stays -1.
    for (AcmCodecsDialog* page : openPages()) page->refreshDrivers(page == this ? row : page->selected);
}

void AcmCodecsDialog::install() {
    GString path;
    // When no file is chosen, nothing is installed and the list stays as it is.
    if (!acmPageCalls.chooseCodecFile(window, path)) return;
    if (!installCodecFile(window ? window->hwnd : nullptr, path.c_str()))
        showMessageBox(&mbError, window, mmText(MmText::AcmInstallFailed));
    showMessageBox(&mbInformation, window, mmText(MmText::AcmInstallDone));
    refreshDrivers(-1);
}

void AcmCodecsDialog::about() {
    // Tested here as well as on the button, because commandState reports the command as enabled
    // whatever the driver supports.
    if (selected < 0 || !aboutSupported) return;
    OpenedCodec open(window, drivers[(size_t)selected].id);
    if (open.driver)
        acmPageCalls.driverMessage(open.driver, ACMDM_DRIVER_ABOUT, (intptr_t)(window ? window->hwnd : nullptr), 0);
}

void AcmCodecsDialog::configure() {
    if (selected < 0 || !configureSupported) return;
    OpenedCodec open(window, drivers[(size_t)selected].id);
    if (!open.driver) return;
    // The driver stays open while its own dialog runs. Only the answer DRVCNF_RESTART brings up
    // the message.
    if (acmPageCalls.driverMessage(open.driver, DRV_CONFIGURE, (intptr_t)(window ? window->hwnd : nullptr), 0) ==
        DRVCNF_RESTART)
        showMessageBox(&mbInformation, window, mmText(MmText::AcmRestartNeeded));
}

// The range test relies on the five command numbers being consecutive, 1000 to 1004.
bool AcmCodecsDialog::onCommand(u32 command, GStateQuery* query) {
    if (command < MoveUp || command > Configure) return GPlacer::onCommand(command, query);
    // Message boxes and driver dialogs run message loops, so another command can arrive during
    // one. It is dropped but reported as handled.
    if (busy) return true;
    ++busy;
    // Every exception ends here, so busy always goes down again; left raised, it would block all
    // later commands of the page.
    try {
        switch (command) {
        case MoveUp:
        case MoveDown:
            move(command == MoveUp);
            break;
        case Install:
            install();
            break;
        case About:
            about();
            break;
        case Configure:
            configure();
            break;
        }
    } catch (...) {
    }
    --busy;
    return true;
}

// Gives no sign of the selection: selectDriver greys the buttons themselves.
i32 AcmCodecsDialog::commandState(u32 command) {
    if (command >= MoveUp && command <= Configure) return CommandEnabled;
    return GPlacer::commandState(command);
}

bool AcmCodecsDialog::onControlNotify(void* n) {
    GControlNotification* note = static_cast<GControlNotification*>(n);
    if (note->source == driverTable && note->code == TableCaretMoved) {
        // While the page fills the table itself, the notification is taken but ignored; whoever
        // set the flag calls selectDriver afterwards.
        if (!filling) {
            i64 caret = driverTable->selection() ? driverTable->selection()->caret() : -1;
            // A caret reported on the row already selected does not open the driver again.
            if (caret != selected) selectDriver(caret);
        }
        return true;
    }
    if (note->source == tagTree && note->code == TableCaretMoved) {
        showTreeItem();
        return true;
    }
    if (note->source == enabledBox) {
        // filling covers the page's own setting of the box in selectDriver, busy the setting back
        // after a declined question.
        if (!filling && !busy) {
            ++busy;
            enableChanged();
            --busy;
        }
        return true;
    }
    return GPlacer::onControlNotify(n);
}

// The views pass no key of their own, so restoreViewState goes through them in the same order, the
// splitter last. Change both together.
void AcmCodecsDialog::saveViewState(GBag& bag) {
    for (GStructView* v : views) v->saveColumns(bag);
    splitter->writeState(bag);
}

void AcmCodecsDialog::restoreViewState(GBag& bag) {
    for (GStructView* v : views) v->loadColumns(bag);
    splitter->readState(bag);
}
