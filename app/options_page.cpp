// The options page: every control of the options dialog, bound to the settings it edits.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/options_dialog.h"
#include "app/options_mixer.h"
#include "app/program_texts.h"
#include "app/window_kinds.h"
#include "app/work_folder.h"
#include "core/block_base.h"
#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/combo.h"
#include "gui/controls/combo_items.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/notes.h"
#include "gui/controls/number_validator.h"
#include "gui/controls/page_stack.h"
#include "gui/controls/value_field.h"
#include "gui/dialogs/action_items_window.h"
#include "gui/dialogs/color_list_window.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/key_table_window.h"
#include "gui/dialogs/path_field.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/menus/action_table.h"
#include "gui/menus/command_bars.h"
#include "gui/menus/key_bindings.h"
#include "gui/paint/gui_settings.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/tree_table.h"
#include "mm/mm_settings.h"
#include "mm/plugin_folder.h"

// The order is shared by three places: buildBars fills the kind combos from it, showKind turns a
// combo index back into a kind with it, and buildBars preselects index 9, which must stay
// KindDefault.
const u32 optionsKindOrder[10] = {KindEditor,   KindInstrument, KindNotesEditor, KindConverter, KindSpectrum,
                                  KindAnalyzer, KindAcm,        KindDevices,     KindWelcome,   KindDefault};

namespace {

const char* text(RavoText id) { return ravoText(id); }

// A number field's record: the value checked against its range at OK, then written to an f64 or,
// truncated, to a u32. The dialog's field list owns it.
class OptionNumber : public NumberValidator {
public:
    // The base commit runs first, then its value is copied to the integer target. The cast drops
    // the fraction, so 7.9 is stored as 7; fields bound to an f64 leave whole null and skip this.
    void commit() override {
        NumberValidator::commit();
        if (whole) *whole = (u32)value;
    }
    EditNumberText line;
    u32* whole = nullptr;
};

// Links the record of a number field shown in the edit line.
void bindNumber(GLayoutBuilder& b, GEditLine* edit, f64 minimum, f64 maximum, f64* real, u32* whole) {
    OptionNumber* number = new OptionNumber;
    number->line.edit = edit;
    number->text = &number->line;
    number->field = static_cast<GItemBase*>(edit);
    number->minimum = minimum;
    number->maximum = maximum;
    number->bound = real;
    number->whole = whole;
    // One of real and whole must be given: whole is read without a test when real is null.
    number->set(real ? *real : (f64)*whole);
    // The builder was made with the dialog's field list, so the record is checked and committed
    // when endDialog accepts.
    b.linkField(number);
}

// A label and a number field, into the current grid.
void addNumber(GLayoutBuilder& b, const char* label, f64 minimum, f64 maximum, f64* real, u32* whole) {
    GLabel::create(b, label, 0);
    bindNumber(b, GEditLine::create(b, 10), minimum, maximum, real, whole);
}

// Leaves the group box open as the current container. The caller fills it and must call
// endContainer once for it, besides the calls for any grid or column opened inside.
void beginGroup(GLayoutBuilder& b, const char* title) {
    b.pushContainer(new GGroupBoxItem(b.owner, title), nullptr, "U^");
}

// Answers an empty string when the kind has no title slot or the slot is still null, so callers
// can pass the result on untested. The pointer belongs to the title table.
const char* kindTitle(u32 kind) {
    char** slot = windowKindTitle(kind);
    return slot && *slot ? *slot : "";
}

// A page of the list, with the page's picture.
class PageNode : public BlockBase {
public:
    // The page must be the node's index in the page enum, because image() derives the picture from
    // it: page 3 shows bitmap 3270 + 3 = 3273.
    PageNode(const char* title, i32 page) : title(title), page(page) {}
    void displayName(GString& out) const override { out = title; }
    void* image() const override { return getImageList(OptionsFirstPageImage + (u32)page); }
    GString title;
    i32 page;
};

// The folder chooser behind the three path fields.
GFileDialog& folderChooser() {
    // Built on the first call and kept until the program ends, so the pointer given to the path
    // fields outlives any dialog.
    static GFileDialog dialog(nullptr, nullptr, nullptr);
    return dialog;
}

// The path is put in only if the field has an edit line. The caller keeps the returned field, as
// accept reads the text back from it.
GPathField* addFolder(GLayoutBuilder& b, const char* label, const char* path) {
    GLabel::create(b, label, 0, "<-");
    GPathField* field = addPathField(b, &folderChooser(), FolderCreate, 0);
    if (GEditLine* line = field->editLine()) line->setTextQuiet(path);
    return field;
}

// Besides building the three path fields, this records what they show at opening. accept compares
// against those copies, so a folder the user did not touch is not set again.
void buildFolders(OptionsDialog& d, GLayoutBuilder& b) {
    GColumnsItem::create(b, "00000", "U^");
    // A setting that could not be had at start shows as the setting, marked as not in use.
    d.unusedTempFolder = unusedWorkTempFolder();
    // Held in a named object because its c_str() is used for both the field and the note below.
    const GString used = workTempFolder();
    d.tempFolderField = addFolder(b, text(RavoText::OptionsTempFolder),
                                  d.unusedTempFolder.length ? d.unusedTempFolder.c_str() : used.c_str());
    if (d.unusedTempFolder.length) {
        GString note;
        stringFormat(note, text(RavoText::OptionsTempUnused), used.c_str());
        d.unusedTempNote = GMultiLabel::create(b, note.c_str(), 40, 3, 0);
    }
    GString work;
    loadWorkDirectory(work);
    d.shownWorkFolder = work;
    d.workFolderField = addFolder(b, text(RavoText::OptionsWorkFolder), work.c_str());
    d.shownPluginFolders = pluginFolders();
    d.pluginFolderField = addFolder(b, text(RavoText::OptionsPluginFolders), d.shownPluginFolders.c_str());
    b.endContainer();
}

// The entries of a "|"-separated list as combo items, each "%s" of entry k replaced by the next of
// the texts of scheme k, so that the language's lists are what their labels show; the widest
// label's length raises `width`.
GBag schemeItems(const char* list, std::vector<std::string> (*texts)(u32 scheme), i32& width) {
    // The labels are written one after another, each ended by a zero byte.
    GBag bag;
    // k is both the entry's position and the scheme number, so the translated list must keep the
    // order of the schemes. The last entry is the one without a "|" after it; an empty list still
    // gives one empty label.
    for (u32 k = 0;; ++k) {
        const char* end = strchr(list, '|');
        const std::string entry(list, end ? (size_t)(end - list) : strlen(list));
        const std::vector<std::string> fill = texts(k);
        std::string label;
        // next counts the texts used so far. The entry "%s (%s)" with the texts "4" and "0"
        // becomes "4 (0)"; a placeholder with no text left is dropped, and texts left over are
        // ignored.
        size_t next = 0;
        for (size_t at = 0; at < entry.size(); ++at) {
            if (entry.compare(at, 2, "%s") != 0) {
                label += entry[at];
                continue;
            }
            if (next < fill.size()) label += fill[next++];
            // Skips the "s"; the loop's own step has moved past the "%" by then.
            ++at;
        }
        // Measured in bytes of the label, and only ever raised, so one width can be passed through
        // several lists.
        width = std::max(width, (i32)label.size());
        bagWriteBytes(bag, label.data(), (u32)label.size());
        bagWriteU8(bag, 0);
        if (!end) return bag;
        list = end + 1;
    }
}

void buildNotes(OptionsDialog& d, GLayoutBuilder& b) {
    addGridLayout(2, 2, b, "U^");
    const ShowSettings& show = multimediaSettings().show;
    GLabel::create(b, text(RavoText::OptionsNoteStyle), 0, "<-");
    // Wide enough for the labels, which show the names themselves: the twelve notes from C; the
    // octave of 440 Hz, the first and last octaves, and the octave of 440 Hz as rulers name it.
    i32 width = 43;
    GBag notes = schemeItems(
        text(RavoText::OptionsNoteStyles),
        [](u32 scheme) {
            std::string names;
            // All twelve names are joined with spaces into a single text, so one "%s" in the entry
            // takes the whole row.
            for (i32 n = 0; n < 12; ++n) names += (n ? " " : "") + std::string(noteNameIn(scheme, n));
            return std::vector<std::string>{names};
        },
        width);
    GBag octaves = schemeItems(
        text(RavoText::OptionsOctaveStyles),
        [](u32 scheme) {
            // Asked from the converter instead of written as a number, so that the example follows
            // the numbering that octaveNameIn expects.
            const i32 a = frequencyToNote(440.0).octave;
            return std::vector<std::string>{octaveNameIn(scheme, a), octaveNameIn(scheme, 0), octaveNameIn(scheme, 15),
                                            octaveNameIn(rulerOctaveScheme(scheme), a)};
        },
        width);
    // Both lists are built before either combo, so width is the maximum over both and the two
    // boxes come out equally wide. The selected index is the stored scheme number, and accept
    // writes the index back unchanged.
    d.noteStyleCombo = GCombo::create(b, &notes, (i32)show.noteStyle, width + 3, "<-");
    GLabel::create(b, text(RavoText::OptionsOctaveStyle), 0, "<-");
    d.octaveStyleCombo = GCombo::create(b, &octaves, (i32)show.octaveStyle, width + 3, "<-");
    b.endContainer();
}

// The device panels when installed; else a stand-in: the play line's volume, set at once.
void buildMixer(OptionsDialog& d, GLayoutBuilder& b) {
    // With panels installed mixerVolume stays null. showPage and the volume command both test for
    // that, so neither touches the missing field.
    if (buildOptionsMixerPanels) {
        buildOptionsMixerPanels(b, multimediaSettings().sound);
        return;
    }
    GRowItem::create(b, "08000");
    GLabel::create(b, text(RavoText::OptionsMixerVolume), 0, "<-");
    // This field is not linked to the field list, so OK neither checks nor applies it. The button
    // beside it sends OptionsSetMixerVolume, and onCommand parses the text then.
    d.mixerVolume = GEditLine::create(b, 10, "<-");
    GButton::create(b, text(RavoText::OptionsMixerSet), 0, OptionsSetMixerVolume, "<-");
    b.endContainer();
}

// Builds one group for each sound stream from a small table. The recorder has no presend field, so
// its grid gets two rows instead of three. The numbers are u32 settings and go through the whole
// target of addNumber, with real left null.
void buildBuffers(GLayoutBuilder& b) {
    SoundSettings& sound = multimediaSettings().sound;
    GColumnsItem::create(b, "00000", "U^");
    const struct {
        RavoText title;
        BufferSettings* buffers;
        bool presend;
    } groups[] = {{RavoText::OptionsPlayer, &sound.player, true},
                  {RavoText::OptionsSynth, &sound.synth, true},
                  {RavoText::OptionsRecorder, &sound.recorder, false}};
    for (const auto& g : groups) {
        beginGroup(b, text(g.title));
        addGridLayout(2, g.presend ? 3 : 2, b, "U^");
        addNumber(b, text(RavoText::OptionsBufCount), 1, 100, nullptr, &g.buffers->bufCount);
        if (g.presend) addNumber(b, text(RavoText::OptionsBufPresend), 1, 100, nullptr, &g.buffers->bufPresend);
        addNumber(b, text(RavoText::OptionsBufPerSecond), 1, 100, nullptr, &g.buffers->bufPerSecond);
        // The first call closes the grid, the second the group box opened by beginGroup.
        b.endContainer();
        b.endContainer();
    }
    b.endContainer();
}

// Each box is bound to the address of its flag in the global settings, which outlive the dialog.
// That is why no pointers to these boxes are kept in OptionsDialog and accept has no step for
// them.
void buildConverter(GLayoutBuilder& b) {
    EditorSettings& e = appSettings.Editor;
    GColumnsItem::create(b, "88888", "U^");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsConvertAuto), &e.convertAuto, "<-");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsConvertWarning), &e.convertWarning, "<-");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsConvertOverwrite), &e.convertOverwriteWarning, "<-");
    GLine1::create(b);
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsSwitchToConverter), &e.switchToConverterWarning, "<-");
    GLine1::create(b);
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsExtractAuto), &e.extractAuto, "<-");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsExtractWarning), &e.extractWarning, "<-");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsExtractOverwrite), &e.extractOverwriteWarning, "<-");
    b.endContainer();
}

void buildUndo(OptionsDialog& d, GLayoutBuilder& b) {
    EditorSettings& e = appSettings.Editor;
    addGridLayout(2, 3, b, "U^");
    addNumber(b, text(RavoText::OptionsUndoCount), 1, 999999, nullptr, &guiSettings.undoCountLimit);
    // The setting is in bytes but is edited in megabytes, so the field is bound to this member of
    // the dialog: 104857600 bytes show as 100. accept multiplies the committed value back after
    // endDialog; without that step an edit would be lost.
    d.workLimitMegabytes = (f64)e.workFileLimit / 1048576.0;
    // The two fields beside their check boxes.
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsUndoDiskWarning), &e.undoDiskLimitWarning, "<-");
    // Here the check box takes the cell where addNumber would put a label, hence the direct call.
    // The upper limit of 10485760 megabytes is about 1.1e13 bytes, which the u64 setting holds.
    bindNumber(b, GEditLine::create(b, 10, "<-"), 0.0, 10485760.0, &d.workLimitMegabytes, nullptr);
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsSmoothing), &e.smoothing, "<-");
    bindNumber(b, GEditLine::create(b, 10, "<-"), 0.0, 1.0, &e.smoothTime, nullptr);
    b.endContainer();
}

// The scale limit is bound as an f64, since truncation to a whole number would turn its range of 0
// to 0.001 into zero. The track limit is a count and uses the u32 target.
void buildPerformance(GLayoutBuilder& b) {
    PerformanceSettings& p = appSettings.Editor.Performance;
    GColumnsItem::create(b, "00000", "U^");
    GCheckBoxItem::createAlt(b, text(RavoText::OptionsCache2Level), &p.cache2Level, "<-");
    GMultiLabel::create(b, text(RavoText::OptionsPerformanceNote), 40, 3, 0);
    addGridLayout(2, 2, b, "<^");
    addNumber(b, text(RavoText::OptionsCacheScaleLimit), 0.0, 0.001, &p.cacheScaleLimit, nullptr);
    addNumber(b, text(RavoText::OptionsTrackLimit), 1, 1000, nullptr, &p.visibleTrackLimit);
    b.endContainer();
    b.endContainer();
}

// Makes two like columns, tool bars at index 0 and menus at index 1. The combo and the editor of a
// column share that index in kindCombos and barEditors, which is how onControlNotify finds the
// editor for a changed combo.
void buildBars(OptionsDialog& d, GLayoutBuilder& b) {
    GBag kinds;
    for (u32 kind : optionsKindOrder) bagWriteString(kinds, kindTitle(kind));
    GRowItem::create(b, "88808");
    for (u32 column = 0; column < 2; ++column) {
        GColumnsItem::create(b, "00000", "U^");
        // Index 9 is KindDefault, the kind the editor below starts with. Change both together, or
        // the combo would name a kind other than the one being edited.
        d.kindCombos[column] = GCombo::create(b, &kinds, 9, 20, "<-");
        d.barEditors[column] = new GActionItemsWindow(b, column == 0 ? 1 : 0, programWindowKind(KindDefault));
        b.add(d.barEditors[column], "UC");
        b.endContainer();
    }
    b.endContainer();
}

// The two groups are saved in different ways. The first shows bits of tabEffects, and its boxes
// are kept in tabBoxes for accept to collect; the second binds each box to its own flag.
void buildTabs(OptionsDialog& d, GLayoutBuilder& b) {
    GRowItem::create(b, "00000");
    beginGroup(b, text(RavoText::OptionsTabsGroup));
    GColumnsItem::create(b, "88888488", "U^");
    for (u32 k = 0; k < 12; ++k) {
        // Box k takes its label from action 128 + k and its state from bit 16 + k, so box 3
        // belongs to action 131 and bit 19. accept passes the same count of 12 and the same shift
        // of 16 when it writes the bits back.
        GActionItem* action = actionById((i32)(128 + k));
        // The action, its title slot and the text in the slot may each be null; the box then has
        // an empty label.
        const char* title = action && action->title && *action->title ? *action->title : "";
        d.tabBoxes[k] = GCheckBoxItem::create(b, title, (guiSettings.tabEffects >> (16 + k)) & 1, "<-");
    }
    b.endContainer();
    b.endContainer();
    AppSettings& a = appSettings;
    beginGroup(b, text(RavoText::OptionsNewTabsGroup));
    GColumnsItem::create(b, "88888488", "U^");
    const struct {
        u32 kind;
        u8* flag;
    } boxes[] = {{KindEditor, &a.Editor.openInNewTab},         {KindAnalyzer, &a.Analyzer.openInNewTab},
                 {KindConverter, &a.Converter.openInNewTab},   {KindSpectrum, &a.Spectrum.openInNewTab},
                 {KindInstrument, &a.Instrument.openInNewTab}, {KindNotesEditor, &a.MDEditor.openInNewTab}};
    // The labels are the window kinds' own titles, so they need no texts of their own here.
    for (const auto& box : boxes) GCheckBoxItem::createAlt(b, kindTitle(box.kind), box.flag, "<-");
    b.endContainer();
    b.endContainer();
    b.endContainer();
}

// The table is given the default bindings as well as the active ones. accept reads the edited
// result through storeInto and installs it, and revert has no step for keys.
void buildKeys(OptionsDialog& d, GLayoutBuilder& b) {
    GColumnsItem::create(b, "00088", "UC");
    d.keys = new GKeyTableWindow(b, &defaultKeyBindings(), &activeKeyBindings());
    b.add(d.keys, "UC");
    b.endContainer();
}

// The list window is kept in the dialog because revert calls its apply; accept does not use it.
void buildColors(OptionsDialog& d, GLayoutBuilder& b) {
    GColumnsItem::create(b, "88888", "<^");
    d.colors = new GColorListWindow(b);
    b.add(d.colors, "<^");
    b.endContainer();
}

}  // namespace

// Builds all pages at once, so accept can read controls on pages the user never opened; only the
// search for the mixer line waits for its page. It fails only when the window cannot be created,
// and then nothing else has been built.
bool buildOptionsPage(OptionsDialog& d) {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(&d, style, WS_EX_DLGMODALFRAME, text(RavoText::OptionsTitle))) return false;
    // The kinds' menus and tool bars as they are, for Cancel.
    d.barSnapshot.take();

    GColumnsItem* column = new GColumnsItem(&d);
    setLayoutDigits(column, "88888");
    d.setContent(column);
    // The field list handed over here is the one the number records join through linkField, so it
    // has to be the dialog's own.
    GLayoutBuilder b(&d, &d.fields);
    b.current = column;

    // The splitter takes two children in this order: the page list, then the stack that shows one
    // page at a time.
    GSplitterItem* split = new GSplitterItem(&d, false, 1, 3);
    b.pushContainer(split, "", "UC");
    d.pageList = createTreeView(split, &d, "UC", 16);
    d.pages = new GPageStack(&d);
    b.pushContainer(d.pages, "", "UC");
    // Indexed by the page enum, so the order must match it. A new page without a title here would
    // still compile and get the text with id 0.
    const RavoText titles[OptionsPageCount] = {
        RavoText::OptionsFoldersPage,  RavoText::OptionsNotesPage,       RavoText::OptionsMixerPage,
        RavoText::OptionsBuffersPage,  RavoText::OptionsConverterPage,   RavoText::OptionsUndoPage,
        RavoText::OptionsPerformancePage, RavoText::OptionsBarsPage,    RavoText::OptionsTabsPage,
        RavoText::OptionsKeysPage,     RavoText::OptionsColorsPage};
    // The page and its row in the list are added in the same pass, which keeps stack index, row
    // index and enum value equal. showPage, onControlNotify and runOptionsDialog rely on that.
    for (i32 page = 0; page < OptionsPageCount; ++page) {
        GColumnsItem::create(b, "88888", "UC");
        // A builder must close each container it opens. One left open would put the following page
        // inside this one and shift the stack's indices.
        switch (page) {
        case OptionsFoldersPage: buildFolders(d, b); break;
        case OptionsNotesPage: buildNotes(d, b); break;
        case OptionsMixerPage: buildMixer(d, b); break;
        case OptionsBuffersPage: buildBuffers(b); break;
        case OptionsConverterPage: buildConverter(b); break;
        case OptionsUndoPage: buildUndo(d, b); break;
        case OptionsPerformancePage: buildPerformance(b); break;
        case OptionsBarsPage: buildBars(d, b); break;
        case OptionsTabsPage: buildTabs(d, b); break;
        case OptionsKeysPage: buildKeys(d, b); break;
        case OptionsColorsPage: buildColors(d, b); break;
        }
        b.endContainer();
        GTreeRoot root{new PageNode(text(titles[page]), page), true};
        if (d.pageList) d.pageList->addRoot(root);
    }
    // Closes the page stack and then the splitter, so the line and the buttons below go into the
    // dialog's main column.
    b.endContainer();
    b.endContainer();

    GLine1::create(b);
    GRowItem::create(b, "88888");
    GButton::create(b, text(RavoText::OptionsResetAll), 0, OptionsResetAll);
    b.endContainer();
    GButtonRow::create(b, "OCH", "08000");

    // Gives the stack a defined first page. runOptionsDialog may choose another afterwards, and if
    // it is asked for a page out of range this one stays.
    d.showPage(OptionsFoldersPage);
    d.fitToContent();
    return true;
}
