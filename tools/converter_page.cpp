/*
 * Builds and drives the converter page. Loading the sources fills a tree with the formats they can
 * become, the node at the caret decides which option page shows, and Convert gathers the choices
 * into a job record. The job creates one task for each source and runs them as a batch; the
 * handlers after it give the controls back. The source names and their folder are not copied into
 * the record but read from the page by the job, so they must not change while it runs. That is why
 * the controls and commands are disabled meanwhile.
 */
#include "tools/converter_page.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "core/exceptions.h"
#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/combo.h"
#include "gui/controls/combo_items.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/page_stack.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/path_field.h"
#include "gui/dialogs/path_notice.h"
#include "gui/frame/progress_line.h"
#include "gui/input/busy_cursor.h"
#include "gui/input/input_event.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/menus/action_image.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/table.h"
#include "gui/views/tree_table.h"
#include "mm/mm_texts.h"
#include "tools/acm_conversion_task.h"
#include "tools/converter_tree.h"
#include "tools/native_conversion_task.h"
#include "tools/plugin_conversion_task.h"

// Row 0 of the rate combo is the default item, so row k belongs to entry k - 1: row 3 is 22050.
// The -1 ends the loop that fills the combo.
const i32 converterRates[7] = {8000, 11025, 22050, 44100, 48000, 96000, -1};
// In the order of the encoding combo's rows: row 0 is encoding 2.
const u32 converterEncodings[4] = {2, 3, 4, 5};

namespace {
// The progress line as the job's sink.
class LineSink : public PlacerJobSink {
public:
    // The 100 is only a starting length: the batch sets the real total on the same line once it
    // has sized the sources.
    void start(i32, i32) override { line->begin(100); }
    void end() override { line->end(); }
    GProgressLinePlacer* line = nullptr;
};

// The sink lives inside the job that points to it, so both last equally long.
struct ConvertRun : ConversionJob {
    LineSink lineSink;
};

// A count instead of a flag lets scopes nest, and the destructor lowers it on an early return or
// exception too.
struct NotifyScope {
    u32& depth;
    explicit NotifyScope(u32& depth) : depth(depth) { ++depth; }
    ~NotifyScope() { --depth; }
};

// Walks down the layout until it meets a window. Nothing below a window is visited, since Windows
// gives no input to the children of a disabled one.
void enableUnder(GLayoutCell* cell, bool on) {
    if (!cell) return;
    if (GChildWindow* w = cell->asChildWindow()) {
        if (w->hwnd) EnableWindow(w->hwnd, on ? TRUE : FALSE);
        return;
    }
    if (GLayoutItem* item = cell->asLayoutItem())
        for (int i = 0; i < item->childCount(); ++i) enableUnder(item->childAt(i), on);
}

i32 comboIndex(GCombo* combo) { return combo ? combo->selection : -1; }
}  // namespace

GAudioConverterPlacer::GAudioConverterPlacer(GWindow* window, WindowKind* kind, GFileDialog* sourceDialog,
                                             GFileDialog* targetDialog, GFolderList* pickList)
    : GFilePlacer(kind, window, sourceDialog, targetDialog, pickList) {
    helpPage = "converter.htm";
    GLayoutBuilder b(window);
    b.current = this;
    GColumnsItem::create(b, "00000", "UC");
    splitter = new GSplitterItem(window, true, 1, 9);
    b.pushContainer(splitter, "", "UC");

    GColumnsItem::create(b, "88800", "UC");
    GLabel::create(b, mmText(MmText::ConverterSourceLabel), 0, "<^");
    GRowItem::create(b, "08000");
    setAlignmentCode(b.current, "U^");
    sourceField = addPathField(b, sourceDialog, FileOpenMany, ConverterFolderKind);
    setAlignmentCode(sourceField, "U-");
    loadButton = GButton::create(b, mmText(MmText::ConverterLoad), ButtonDefault, ConverterLoadSources, ">-");
    b.endContainer();
    b.endContainer();

    GColumnsItem::create(b, "88088", "UC");
    sourceInfo = GLabel::create(b, "", 0, "U^");
    formatTree = createTreeView(b.current, window, "UC", actionImageSize(getImageList(FormatNodeImage)).cy);
    GRowItem::create(b, "08000");
    setAlignmentCode(b.current, "U^");
    GLabel::create(b, mmText(MmText::ConverterTargetLabel), 0, "<-");
    targetField = addPathField(b, targetDialog, FileSave, ConverterFolderKind);
    setAlignmentCode(targetField, "U-");
    targetButton = GButton::create(b, mmText(MmText::ConverterTargetButton), 0, ConverterProposeTarget, ">-");
    assignHeapText(&targetField->editLine()->toolTipText, mmText(MmText::ConverterTargetTip));
    assignHeapText(&targetButton->toolTipText, mmText(MmText::ConverterTargetTip));
    b.endContainer();
    previewCell = GRowItem::create(b, "00000");
    setAlignmentCode(previewCell, "<^");
    b.endContainer();

    // The option pages follow: strip boxes with the ACM format, then rate, channels and two free
    // options, then the encoding. showOptionsFor chooses among them by the caret's node.
    optionPages = new GPageStack(window);
    b.pushContainer(optionPages, "0000", "U^");
    GColumnsItem::create(b, "00000", "U^");
    const MmText boxTexts[4] = {MmText::ConverterStripId3v1, MmText::ConverterStripId3v2, MmText::ConverterStripInfo,
                                MmText::ConverterStripUnknown};
    // The index of a box carries meaning elsewhere: convert makes it bit i of the ACM flags, and
    // the saved state bit 5 - i. Only the last box starts ticked.
    for (i32 i = 0; i < 4; ++i) acmFlag[i] = GCheckBoxItem::create(b, mmText(boxTexts[i]), i == 3 ? 1 : 0, "<-");
    acmFlagAll = GCheckBoxItem::create(b, mmText(MmText::ConverterStripAll), 0, "<-");
    GRowItem::create(b, "08000");
    setAlignmentCode(b.current, "U^");
    GLabel::create(b, mmText(MmText::ConverterFormatLabel), 0, "<-");
    acmFormatCombo = GCombo::create(b, (const GBag*)nullptr, -1, 40, "U-");
    b.endContainer();
    b.endContainer();

    addGridLayout(2, 4, b, "<^");
    GLabel::create(b, mmText(MmText::ConverterRateLabel), 0, "<-");
    GBag rates;
    bagWriteString(rates, mmText(MmText::ConverterDefaultItem));
    for (i32 i = 0; converterRates[i] > 0; ++i) {
        char text[16];
        snprintf(text, sizeof text, "%d Hz", (int)converterRates[i]);
        bagWriteString(rates, text);
    }
    rateCombo = GCombo::create(b, &rates, 0, 14, "<-");
    GLabel::create(b, mmText(MmText::ConverterChannelsLabel), 0, "<-");
    GBag channels = comboItems(mmText(MmText::ConverterChannelItems));
    channelsCombo = GCombo::create(b, &channels, 0, 14, "<-");
    GLabel::create(b, mmText(MmText::ConverterOption1Label), 0, "<-");
    option1Edit = GEditLine::create(b, 10, "<-");
    GLabel::create(b, mmText(MmText::ConverterOption2Label), 0, "<-");
    option2Edit = GEditLine::create(b, 10, "<-");
    b.endContainer();

    GRowItem::create(b, "08000");
    setAlignmentCode(b.current, "<^");
    GLabel::create(b, mmText(MmText::ConverterEncodingLabel), 0, "<-");
    GBag encodings = comboItems(mmText(MmText::ConverterEncodingItems));
    encodingCombo = GCombo::create(b, &encodings, 0, 20, "<-");
    b.endContainer();
    b.endContainer();

    GMultiLabel::create(b, mmText(MmText::ConverterHelp), 60, 2, MultiWidthChars | MultiHeightChars, "U^");
    convertButton = GButton::create(b, mmText(MmText::ConverterConvert), 0, ConverterConvert, ">^");
    b.endContainer();
    b.endContainer();

    progress = new GProgressLinePlacer(window);
    b.add(progress, "U^");
    b.endContainer();

    optionPages->setCurrentPage(ConverterNoOptions);
    // Convert stays disabled until loadSources has found something to convert to.
    if (convertButton->hwnd) EnableWindow(convertButton->hwnd, FALSE);
    applyFlagAllRule();
}

GAudioConverterPlacer::~GAudioConverterPlacer() {
    // The batch reads the sources and the progress line until its worker ends.
    dropJob();
    OpenFileRegistry::detach(&fileHolder);
}

const char* GAudioConverterPlacer::firstCaption() {
    return displayName.empty() ? mmText(MmText::ConverterCaption) : displayName.c_str();
}

const char* GAudioConverterPlacer::documentKindText() { return mmText(MmText::ConverterCaption); }

GString GAudioConverterPlacer::fieldText(GPathField* field) { return field->getText(); }

void GAudioConverterPlacer::setFieldText(GPathField* field, const char* text) {
    // onControlNotify ignores what arrives while the depth is raised, so setting the source field
    // from code does not clear the page as typing would.
    NotifyScope scope(notifyDepth);
    field->apply(text);
}

GString GAudioConverterPlacer::firstSourcePath() const {
    GString path;
    if (sources.empty()) return path;
    stringCopy(path, sourceFolder);
    pathJoin(path, sources[0].c_str());
    return path;
}

ConverterFormatNode* GAudioConverterPlacer::caretFormat() {
    return static_cast<ConverterFormatNode*>(formatTree->caretNode());
}

// While "all" is ticked the four single boxes are disabled but keep their ticks, which count again
// once it is cleared.
void GAudioConverterPlacer::applyFlagAllRule() {
    const bool all = acmFlagAll->isChecked();
    for (GCheckBox* box : acmFlag)
        if (box->hwnd) EnableWindow(box->hwnd, all ? FALSE : TRUE);
}

void GAudioConverterPlacer::enableControls(bool on) {
    // The progress line lies outside the splitter and is left alone. Enabling reaches everything
    // inside, so the controls that must stay off are disabled again afterwards.
    enableUnder(splitter, on);
    if (on) {
        if (sources.empty() && convertButton->hwnd) EnableWindow(convertButton->hwnd, FALSE);
        applyFlagAllRule();
    }
}

// ---- sources ----

void GAudioConverterPlacer::clearSources() {
    // Empties everything derived from the source field but not the field itself, as this also runs
    // while the user types there.
    modified = 0;
    OpenFileRegistry::detach(&fileHolder);
    formatTree->clearTree();
    sourceInfo->setText("");
    sources.clear();
    if (convertButton->hwnd) EnableWindow(convertButton->hwnd, FALSE);
    stringClear(displayPath);
    stringClear(displayName);
    // The node belonged to the tree just cleared, so the pointer must not be kept.
    comboNode = nullptr;
    optionPages->setCurrentPage(ConverterNoOptions);
    markOwnerDirty(window);
}

void GAudioConverterPlacer::loadSources() {
    BusyCursor busy;
    GString text = fieldText(sourceField);
    // The dialog is never shown: it only splits the field's text into a folder and the names in
    // it.
    GFileDialog split(nullptr, "", nullptr);
    split.setFileNames(text.c_str());
    if (!split.chosenCount()) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoSourceNames));
        return;
    }
    // Replaced only after at least one name was found. The names are relative to sourceFolder, and
    // each use joins the two again.
    sources.clear();
    for (u32 i = 0; i < split.chosenCount(); ++i) sources.emplace_back(split.nameBuffer + split.nameOffsets.data[i]);
    stringCopy(sourceFolder, split.folderText);
    GString first = firstSourcePath();
    if (sources.size() == 1) {
        stringCopy(displayPath, first);
        stringCopy(displayName, sources[0]);
        rememberDialogPath(folderKind, first.c_str());
    } else {
        stringFormat(displayName, mmText(MmText::ConverterSourceCount), (unsigned)sources.size());
        stringCopy(displayPath, sourceFolder);
        pathJoin(displayPath, displayName.c_str());
        rememberDialogPath(folderKind, sourceFolder.c_str());
    }
    // The first source alone decides which formats are offered for all of them. Without a usable
    // format the sources stay listed, but Convert remains disabled.
    if (buildFormatTree(first.c_str())) {
        if (convertButton->hwnd) EnableWindow(convertButton->hwnd, TRUE);
        notifyPage(PageTitleChanged);
        notifyPage(PageStateChanged);
    }
}

bool GAudioConverterPlacer::buildFormatTree(const char* path) {
    FormatTreeBuild build;
    // The groups are collected before the tree is touched, so a failure here leaves the old tree
    // standing.
    if (!collectFormatGroups(path, build, window)) return false;
    const bool result = build.hasCountedRows();
    {
        RedrawLockScope lock(formatTree);
        formatTree->clearTree();
        comboNode = nullptr;
        for (ConverterFormatNode*& group : build.groups) {
            GTreeRoot root{group, true};
            formatTree->addRoot(root);
            // The tree has taken the group over; the entry is cleared so that build no longer
            // holds it.
            group = nullptr;
        }
        formatTree->rebuildRows(-1);
    }
    GString label(mmText(MmText::ConverterSourcePrefix));
    stringAppend(label, build.description.c_str());
    sourceInfo->setText(label.c_str());
    if (!result) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoTargets));
    } else {
        if (formatTree->hwnd) giveFocus(formatTree);
        loadButton->clearDefault();
    }
    if (!label.empty()) {
        // The label is the key under which convert and saveConverterOptions remember the caret, so
        // sources with the same description share a remembered target. The bag is rewound, as its
        // position may stand behind an earlier write or read.
        if (GBag* stored = findRememberedTarget(label.c_str())) {
            stored->pos = 0;
            formatTree->restoreCaretPath(*stored);
        }
    }
    // Comes after the caret is restored, because the option page follows the caret.
    showOptionsFor(caretFormat());
    return result;
}

void GAudioConverterPlacer::newDocument() {
    GFilePlacer::newDocument();
    clearSources();
    setFieldText(sourceField, "");
    setFieldText(targetField, "");
}

bool GAudioConverterPlacer::openFile(const char* path, GBag&) {
    if (busy() || job) return false;
    newDocument();
    setFieldText(sourceField, path);
    // The answer below says that the path was taken, not that a format was found: loadSources
    // reports its own errors.
    loadSources();
    return true;
}

// ---- options ----

void GAudioConverterPlacer::showOptionsFor(ConverterFormatNode* node) {
    i32 page = ConverterNoOptions;
    // Names the node whose formats fill the combo. It stays null for the other kinds, so that
    // convert does not apply a selection made for one node to another.
    comboNode = nullptr;
    if (node && node->kind == FormatAcmNode) {
        page = ConverterAcmOptions;
        acmFormatCombo->clear();
        for (const AcmFormatRecord& r : node->convertible) acmFormatCombo->addItem(r.text.c_str());
        // The rows run parallel to convertible, so a row is also an index into it. The first
        // suggested format is chosen when its text is among the rows, else row 0, and -1 when
        // there are no rows.
        i32 chosen = node->convertible.empty() ? -1 : 0;
        if (!node->suggested.empty()) {
            i32 found = acmFormatCombo->items().findItem(node->suggested[0].text.c_str());
            if (found >= 0) chosen = found;
        }
        acmFormatCombo->select(chosen);
        comboNode = node;
    } else if (node && !node->encoderText.empty()) {
        // Shown only for a node that names an encoder; performJob passes the options on under the
        // same condition.
        page = ConverterPluginOptions;
    } else if (node && node->kind == FormatOwnNode && node->tag == OwnFormatTag) {
        page = ConverterOwnOptions;
    }
    optionPages->setCurrentPage(page);
}

void GAudioConverterPlacer::saveConverterOptions(GBag& bag) {
    splitter->writeState(bag);
    // The boxes take bits 5 to 2 in order and "all" takes bit 1. The first and last box ticked
    // together with "all" give 32 + 4 + 2 = 38. restoreConverterOptions has to read these fields
    // in exactly this order, channels before rate.
    u32 boxes = 0;
    for (i32 i = 0; i < 4; ++i)
        if (acmFlag[i]->isChecked()) boxes |= 1u << (5 - i);
    if (acmFlagAll->isChecked()) boxes |= 2;
    bagWriteU32(bag, boxes);
    bagWriteI32(bag, comboIndex(channelsCombo));
    bagWriteI32(bag, comboIndex(rateCombo));
    bagWriteI32(bag, comboIndex(encodingCombo));
    bagWriteString(bag, option1Edit->text());
    bagWriteString(bag, option2Edit->text());
    rememberTarget(sourceInfo->text.c_str(), formatTree);
}

void GAudioConverterPlacer::restoreConverterOptions(GBag& bag) {
    splitter->readState(bag);
    u32 boxes;
    bagReadU32(bag, &boxes);
    for (i32 i = 0; i < 4; ++i) acmFlag[i]->setChecked((boxes >> (5 - i)) & 1);
    acmFlagAll->setChecked((boxes >> 1) & 1);
    GCombo* combos[3] = {channelsCombo, rateCombo, encodingCombo};
    for (GCombo* combo : combos) {
        i32 index;
        bagReadI32(bag, &index);
        // A negative index, or one past the items, leaves the combo.
        if (index >= 0 && index < combo->rowCount()) combo->select(index);
    }
    GString first(bagReadText(bag));
    GString second(bagReadText(bag));
    option1Edit->setTextQuiet(first.c_str());
    option2Edit->setTextQuiet(second.c_str());
    // The boxes were set from the bag, so whether the single ones are enabled has to be worked out
    // anew.
    applyFlagAllRule();
}

void GAudioConverterPlacer::saveState(GBag& bag) {
    bagWriteString(bag, fieldText(sourceField).c_str());
    bagWriteString(bag, fieldText(targetField).c_str());
    saveConverterOptions(bag);
}

void GAudioConverterPlacer::restoreState(GBag& bag) {
    GString source(bagReadText(bag));
    GString target(bagReadText(bag));
    // Only the texts come back: the sources are not loaded, so the tree stays as it is until a
    // load is asked for.
    setFieldText(sourceField, source.c_str());
    setFieldText(targetField, target.c_str());
    restoreConverterOptions(bag);
}

void GAudioConverterPlacer::restoreOptions(GBag* blocks) {
    // The page's state is the second block, so the array needs at least two. An empty block leaves
    // the page unchanged.
    if (!blocks[1].size) return;
    blocks[1].pos = 0;
    restoreState(blocks[1]);
}

// ---- commands ----

bool GAudioConverterPlacer::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case ConverterConvert:
        // A command that arrives during a job is swallowed: the answer is true, but nothing
        // happens.
        if (!busy()) convert();
        return true;
    case ConverterProposeTarget:
        if (!busy()) proposeTargetName();
        return true;
    case ConverterLoadSources:
        if (busy()) return true;
        clearSources();
        loadSources();
        GFilePlacer::onCommand(command, query);
        return true;
    default:
        return GFilePlacer::onCommand(command, query);
    }
}

i32 GAudioConverterPlacer::commandState(u32 command) {
    switch (command) {
    case ConverterConvert:
    case ConverterProposeTarget:
    case ConverterLoadSources:
    case FileCommandOpen:
    case FileCommandClose:
    case FileCommandPick:
        // Opening, closing and picking files are blocked along with the page's own commands, since
        // the job still reads the page's sources.
        return busy() ? CommandDisabled : CommandEnabled;
    default:
        return GFilePlacer::commandState(command);
    }
}

bool GAudioConverterPlacer::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (!n || notifyDepth) return false;
    // Changes made by the handlers below may notify in turn; with the depth raised, those
    // notifications end at the check above.
    NotifyScope scope(notifyDepth);
    GItemBase* source = n->source;
    if (source == acmFlagAll) {
        applyFlagAllRule();
        return true;
    }
    if (source == sourceField || source == static_cast<GItemBase*>(sourceField->editLine())) {
        // Typing empties the page; a name chosen in the dialog loads at once.
        clearSources();
        if (source == sourceField) loadSources();
        return false;
    }
    if (source == targetField || source == static_cast<GItemBase*>(targetField->editLine())) {
        // Once the user edits the target, Enter must not replace the text with a proposed name.
        targetButton->clearDefault();
        return false;
    }
    if (source == formatTree) {
        if (n->code == TableCaretMoved) {
            showOptionsFor(caretFormat());
        } else if (n->code == TableRowActivated) {
            ConverterFormatNode* node = caretFormat();
            // Activating a format leads on to the target field, with the propose button as
            // default, so that the next Enter suggests a name. A group is no format and is passed
            // over.
            if (node && node->kind != FormatGroupNode) {
                if (GEditLine* line = targetField->editLine()) giveFocus(line);
                targetButton->makeDefault();
            }
        }
        return false;
    }
    return false;
}

i32 GAudioConverterPlacer::handleKey(GInputEvent* event) {
    GEditLine* line = targetField->editLine();
    // With neither button as default, a first plain Enter in the target line only makes Convert
    // the default; the conversion itself takes another one.
    if (event->kind == KeyDown && event->key == VK_RETURN && !(event->modifiers & 7) && line &&
        event->target == static_cast<GItemBase*>(line) && !targetButton->isDefaultButton() &&
        !convertButton->isDefaultButton()) {
        convertButton->makeDefault();
        return 2;
    }
    return GFilePlacer::handleKey(event);
}

void GAudioConverterPlacer::convert() {
    if (convertButton->isDefaultButton()) convertButton->clearDefault();
    // The disabled button also catches sources that were loaded but offered no format: the list is
    // filled then, yet there is nothing to convert to.
    if (sources.empty() || !IsWindowEnabled(convertButton->hwnd)) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoSources));
        return;
    }
    GString sourceText = fieldText(sourceField), target = fieldText(targetField);
    if (target.empty()) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoTarget));
        return;
    }
    const char* mark = strchr(target.c_str(), '%');
    // Several sources need a "%" to get different names, and more than one is refused. For three
    // sources "C:\out\%.mp3" passes, while "C:\out\all.mp3" and "C:\out\%%.mp3" do not.
    if (!mark && sources.size() >= 2) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNeedPattern));
        return;
    }
    if (mark && strchr(mark + 1, '%')) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterTwoPatterns));
        return;
    }
    // Catches only the identical text; other spellings of the same file are found by sameFile when
    // the batch starts.
    if (strcmp(target.c_str(), sourceText.c_str()) == 0) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterTargetIsSource));
        return;
    }
    ConverterFormatNode* node = caretFormat();
    if (!node || node->kind == FormatGroupNode) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoFormat));
        return;
    }
    std::unique_ptr<ConvertRun> run(new ConvertRun);
    run->action = ConverterConvert;
    run->kind = node->kind;
    if (node->kind == FormatAcmNode) {
        run->acmDriver = node->acmDriver;
        // The selection counts only if the combo was filled for this very node. Otherwise
        // acmTarget stays empty, and performJob passes a null format.
        i32 chosen = comboNode == node ? acmFormatCombo->selection : -1;
        if (chosen >= 0 && chosen < (i32)node->convertible.size()) run->acmTarget = node->convertible[chosen].format;
        if (acmFlagAll->isChecked()) {
            // Bits 0 to 4, one more than the 0x0F that four single ticks add up to, so "all" is
            // not the same as ticking each box.
            run->acmFlags = 0x1F;
        } else {
            for (i32 i = 0; i < 4; ++i)
                if (acmFlag[i]->isChecked()) run->acmFlags |= 1u << i;
        }
    } else if (node->kind == FormatPluginNode) {
        stringCopy(run->pluginSource, node->decoderText);
        stringCopy(run->pluginTarget, node->encoderText);
        const i32 rate = comboIndex(rateCombo);
        // Row 4 gives entry 3, 44100. The default row, or no selection, gives -1, which stands for
        // "not chosen" in the other plug-in options too.
        run->rate = rate >= 1 && rate <= 6 ? converterRates[rate - 1] : -1;
        const char* o1 = option1Edit->text();
        const char* o2 = option2Edit->text();
        // An empty field gives -1, but text that does not begin with a number gives 0 from atoi.
        run->option1 = o1 && *o1 ? atoi(o1) : -1;
        run->option2 = o2 && *o2 ? atoi(o2) : -1;
        const i32 channels = comboIndex(channelsCombo);
        // The row is itself the channel count: row 2 means 2 channels.
        run->channels = channels >= 1 ? channels : -1;
    } else if (node->tag == OwnFormatTag) {
        // The encoding table has four entries: no other index is taken.
        const i32 e = comboIndex(encodingCombo);
        if (e < 0 || e >= 4) {
            showMessageBox(&mbError, window, mmText(MmText::ConverterNoEncoding));
            return;
        }
        run->encoding = converterEncodings[e];
    }
    stringCopy(run->target, target);
    run->lineSink.line = progress;
    run->sink = &run->lineSink;
    run->stopProgress = progress;
    // Has to happen before the job starts, as from then on it reads the sources from the page.
    enableControls(false);
    rememberTarget(sourceInfo->text.c_str(), formatTree);
    // The job is handed over with the call, so after an exception only the controls are put back
    // and nothing is deleted here.
    ConvertRun* handed = run.release();
    try {
        runJobInBackground(handed);
    } catch (...) {
        enableControls(true);
        throw;
    }
}

bool GAudioConverterPlacer::performJob(PlacerJob* placerJob) {
    auto* run = static_cast<ConversionJob*>(placerJob);
    ConversionList list;
    // The tasks (and the sources they borrowed) go however the batch ends.
    struct OwnedTasks {
        // owned is declared after list, so its destructor runs while the list still exists.
        std::vector<ConversionTask*>& tasks;
        ~OwnedTasks() {
            for (ConversionTask* t : tasks) delete t;
        }
    } owned{list.tasks};
    list.checkTarget = targetCheck;
    bool result = false;
    try {
        for (const GString& name : sources) {
            GString path;
            stringCopy(path, sourceFolder);
            pathJoin(path, name.c_str());
            // Stays null for a kind without a task class, and such a source is left out of the
            // batch.
            ConversionTask* task = nullptr;
            if (run->kind == FormatAcmNode) {
                task = new AcmConversionTask(path.c_str(), run->target.c_str(), run->acmFlags, run->acmDriver,
                                             run->acmTarget.empty() ? nullptr : asFormat(run->acmTarget));
            } else if (run->kind == FormatPluginNode) {
                auto* p = new PluginConversionTask(path.c_str(), run->target.c_str(), run->pluginSource.c_str(),
                                                   run->pluginTarget.c_str());
                if (!run->pluginTarget.empty()) {
                    // The slots are fixed by position: rate, first option, second option,
                    // channels.
                    p->options[0] = run->rate;
                    p->options[1] = run->option1;
                    p->options[2] = run->option2;
                    p->options[3] = run->channels;
                }
                task = p;
            } else if (run->kind == FormatOwnNode) {
                task = new NativeConversionTask(path.c_str(), run->target.c_str(), run->encoding);
            }
            if (task) list.tasks.push_back(task);
        }
        result = runConversionBatch(list, window, progress, true);
        // A skipped task has selected at 0, so a file the user chose to keep is not noted as
        // output.
        if (!list.tasks.empty() && list.tasks[0]->selected && pathIsFile(list.tasks[0]->targetName.c_str()))
            stringCopy(run->firstOutput, list.tasks[0]->targetName);
    } catch (const GException&) {
        // Its message was shown.
        result = false;
    }
    // A stop requested late counts as a failure even if the batch itself came to its end.
    return result && !(progress && progress->stopRequested());
}

void GAudioConverterPlacer::afterJob(PlacerJob* placerJob) {
    auto* run = static_cast<ConversionJob*>(placerJob);
    // performJob only notes the name in the job; the remembered dialog path is changed here, and
    // stays as it was when no output was noted.
    if (!run->firstOutput.empty()) rememberDialogPath(folderKind, run->firstOutput.c_str());
}

void GAudioConverterPlacer::jobSucceeded(PlacerJob*) {
    enableControls(true);
    showMessageBox(&mbInformation, window, mmText(MmText::ConverterDone));
}

// Shows no box of its own, because a task that failed has already put up its message.
void GAudioConverterPlacer::jobFailed(PlacerJob*) { enableControls(true); }
