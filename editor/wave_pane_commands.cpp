// The wave pane's commands: selection and cursor moves, bookmarks, saved selections, the shared
// view options, track modes and colours, with their enabled, checked and value states.
#include <algorithm>
#include <cmath>

#include "editor/wave_pane.h"
#include "editor/wave_view_options.h"
#include "gui/dialogs/choose_color.h"
#include "gui/menus/command_range.h"
#include "gui/menus/pane_color_group.h"

namespace {
// Several runs of ids must stay contiguous, because the code does arithmetic on them.
// SaveSelection1 to SaveSelection3 and LoadSelection1 to LoadSelection3 are turned into slot
// indices by subtraction. NoDraw to CurveDraw follow the order of the draw modes, so NoDraw +
// drawMode is a command id: mode 2 gives 423, LineDraw.
enum : u32 {
    SelectNone = 321,
    SelectAll = 322,
    VGrid = 323,
    Milliseconds = 324,
    ColorDefault = 387,
    BeginSelect = 390,
    EndSelect = 391,
    ExpandBeginSelect = 392,
    ExpandEndSelect = 393,
    NoDraw = 421,
    PointDraw = 422,
    LineDraw = 423,
    CurveDraw = 424,
    DrawMenu = 480,
    SelectToLeft = 499,
    SelectToRight = 500,
    MarkerToLeft = 501,
    MarkerToRight = 502,
    StyleToggleStrokes = 533,
    StyleToggleLines = 534,
    StyleTogglePoints = 535,
    StyleStrokes = 536,
    StyleLines = 537,
    StylePoints = 538,
    HGrid = 556,
    Decibels = 557,
    RulerOnOff = 559,
    RulerUpDown = 560,
    BeginSelToMarker = 579,
    EndSelToMarker = 580,
    SaveSelectionMenu = 581,
    SaveSelection1 = 582,
    SaveSelection3 = 584,
    LoadSelectionMenu = 585,
    LoadSelection1 = 586,
    LoadSelection3 = 588,
    AddBookmark = 600,
    RemoveBookmark = 601,
    RemoveAllBookmarks = 602,
    NextBookmark = 603,
    PrevBookmark = 604,
    NextSelection = 605,
    PrevSelection = 606,
    SelectAround = 607,
    BookmarkSelection = 608,
    TrackModes = 626,
    TrackModeOverlap = 627,
    TrackModeActive = 628,
    TrackModeShrink = 629,
    TrackModeAll = 630,
    NewPeaks = 1000,
};

// Saved selections and the bookmark search hold frames in 32 bits. A larger frame is clamped to
// this value rather than wrapped: frame 4294967296 becomes 4294967295, not 0.
const u32 kU32Max = 0xFFFFFFFFu;

// Replaces the whole flag word, so a caller has to pass the bits it wants kept as well. The word
// is stored before the panes recalculate, so that they work from the new options.
void changeView(u32 flags) {
    waveViewOptions.viewFlags = flags;
    WavePane::recalculateAll();
}

void changeStyle(u32 flags) {
    waveViewOptions.styleFlags = flags;
    WavePane::recalculateAll();
}
}  // namespace

// Finds where one step takes the cursor without moving it: one frame while a frame is at least a
// pixel wide, else one pixel. With an axis scale of 0.25 and its origin at pixel 0, frame 100 lies
// at pixel 25; a step right gives 26 / 0.25 = 104, a step left 24 / 0.25 = 96.
bool WavePane::cursorStep(bool right, u64* to) const {
    u64 frame = cursor;
    if (scaleX >= 1.0 || !itemCount()) {
        frame = right ? std::min(cursor + 1, frameCount) : (cursor ? cursor - 1 : 0);
    } else {
        const GGraphItem& axis = *itemAt(0);
        double px = (double)pixelOfFrame(cursor) + (right ? 1 : -1);
        // pixelOfFrame rounds down, so rounding up here yields the first frame that is drawn at
        // that pixel.
        double v = std::ceil((px - axis.pixelX) / axis.scaleX);
        // Rounding in the two conversions could land on the cursor's own frame or behind it; these
        // two lines force at least one frame of progress.
        if (right && v <= (double)cursor) v = (double)cursor + 1;
        if (!right && v >= (double)cursor) v = (double)cursor - 1;
        // The limit of 1.8e19 lies just under 2^64, so the conversion to u64 stays defined for
        // huge values.
        frame = v <= 0 ? 0 : std::min((u64)std::min(v, 1.8e19), frameCount);
    }
    *to = frame;
    // False at either end of the sound. The target is written in that case too, and then equals
    // the cursor.
    return frame != cursor;
}

// Relies on the bookmarks being in ascending order. With bookmarks 100 and 300 in 1000 frames and
// 0 to 100 selected, next finds boundary 100 and selects 100 to 300; previous from there selects 0
// to 100 again.
void WavePane::selectNeighbourStretch(bool next) {
    // The boundaries: 0, the bookmarks and the frame count.
    const BookmarkList& marks = positions.bookmarks;
    // Index 0 is the sound's start, 1 to count are the bookmarks, and count + 1 is the sound's
    // end.
    auto boundary = [&](u32 i) -> u64 { return i == 0 ? 0 : i <= marks.count ? marks[i - 1] : frameCount; };
    const u32 last = marks.count + 1;
    if (next) {
        u32 i = 0;
        while (i <= last && boundary(i) < selEnd) ++i;
        // The selection already reaches the last boundary, so there is no stretch after it and it
        // stays as it is.
        if (i >= last) return;
        setSelection(boundary(i), boundary(i + 1));
    } else {
        u32 i = last;
        while (i > 0 && boundary(i) > selStart) --i;
        // No boundary lies before the selection's start; it stays as it is.
        if (i == 0) return;
        setSelection(boundary(i - 1), boundary(i));
    }
}

// Commands that need no sound come first: scales, notices, view options and colours. Those that
// work on frames follow after the hasSound test. True means the command was consumed, even where
// it changed nothing.
bool WavePane::onCommand(u32 command, GStateQuery* query) {
    if (command >= GraphScaleNormal && command <= GraphScaleMenu) return GGraph::onCommand(command, query);
    if (command == NewPeaks) {
        refreshData();
        invalidate();
        // The owner shows how far the reading got.
        notifyOwner(kNewPeaksNotification, nullptr);
        return true;
    }
    if (command == kTempFolderFailedNotification) {
        notifyOwner(kTempFolderFailedNotification, nullptr);
        return true;
    }
    // Each case builds a complete new word from these copies: XOR flips one option, while clearing
    // a mask and setting one bit picks one of several exclusive options.
    const u32 view = waveViewOptions.viewFlags, style = waveViewOptions.styleFlags;
    switch (command) {
    case ColorDefault:
        if (PaneColorGroup* group = paneColorGroup(0)) group->restoreDefaults();
        return true;
    case VGrid: changeView(view ^ WaveVerticalGrid); return true;
    case Milliseconds: changeView(view ^ WaveMilliseconds); return true;
    case HGrid: changeView(view ^ WaveHorizontalGrid); return true;
    case Decibels: changeView(view ^ WaveDecibels); return true;
    case RulerOnOff: changeView(view ^ WaveRulerShown); return true;
    // Also switches the ruler on, so that the command has a visible effect when the ruler was
    // hidden.
    case RulerUpDown: changeView((view ^ WaveRulerOther) | WaveRulerShown); return true;
    case StyleToggleStrokes: changeStyle(style ^ WaveStyleStrokes); return true;
    case StyleToggleLines: changeStyle(style ^ WaveStyleLines); return true;
    case StyleTogglePoints: changeStyle(style ^ WaveStylePoints); return true;
    // Unlike the toggles above, which can leave several styles on or none, these clear the style
    // bits first and leave exactly one.
    case StyleStrokes: changeStyle((style & ~WaveStyleMask) | WaveStyleStrokes); return true;
    case StyleLines: changeStyle((style & ~WaveStyleMask) | WaveStyleLines); return true;
    case StylePoints: changeStyle((style & ~WaveStyleMask) | WaveStylePoints); return true;
    case TrackModeOverlap: changeView((view & ~WaveTrackModeMask) | WaveTrackOverlap); return true;
    case TrackModeActive: changeView((view & ~WaveTrackModeMask) | WaveTrackActive); return true;
    case TrackModeShrink: changeView((view & ~WaveTrackModeMask) | WaveTrackShrink); return true;
    case TrackModeAll: changeView((view & ~WaveTrackModeMask) | WaveTrackAll); return true;
    default: break;
    }
    if (command >= WaveColorBackground && command <= WaveColorAxis) {
        PaneColorGroup* group = paneColorGroup(0);
        if (!group) return true;
        // Starts as the current colour, so a dialog that leaves it untouched just writes the same
        // colour back.
        COLORREF chosen = colour(command);
        chooseColor(this, &chosen, chosen);
        group->range()->valueOf((i32)command) = chosen;
        group->apply();
        return true;
    }
    // Everything below works on frames of the sound.
    if (!hasSound()) return false;
    // Item 0 is the axis that places the frames horizontally; it is made current before any of the
    // scrolling below.
    currentItem = 0;
    auto scrollTo = [&](u64 frame) { scrollToValue(0, (double)frame); };
    u64 to;
    switch (command) {
    case SelectNone: setSelection(0, 0); invalidate(); return true;
    // Acts as a toggle: when the whole sound is selected already, the selection is cleared.
    case SelectAll:
        if (selStart == 0 && selEnd == frameCount)
            setSelection(0, 0);
        else
            setSelection(0, frameCount);
        return true;
    case BeginSelect: setCursor(selStart); scrollTo(cursor); return true;
    case EndSelect: setCursor(selEnd); scrollTo(cursor); return true;
    case ExpandBeginSelect: setSelection(0, selEnd); setCursor(0); scrollTo(0); return true;
    case ExpandEndSelect: setSelection(selStart, frameCount); setCursor(frameCount); scrollTo(frameCount); return true;
    case SelectToLeft:
    case SelectToRight: {
        cursorStep(command == SelectToRight, &to);
        // Extends the selection from the end on which the cursor stands. With 100 to 200 selected
        // and the cursor at 200, a step to 201 selects 100 to 201; from a cursor at 100, a step to
        // 101 selects 101 to 200. A cursor on neither end starts a new selection from itself to
        // the target.
        if (cursor == selStart && selStart != selEnd)
            setSelection(to, selEnd);
        else if (cursor == selEnd && selStart != selEnd)
            setSelection(selStart, to);
        else
            setSelection(cursor, to);
        // Comes after the selection change, because the tests above need the cursor's old place.
        setCursor(to);
        scrollTo(cursor);
        return true;
    }
    case MarkerToLeft:
    case MarkerToRight:
        if (cursorStep(command == MarkerToRight, &to)) setCursor(to);
        scrollTo(cursor);
        return true;
    // When the cursor lies past the end, the end moves along: 100 to 200 with the cursor at 250
    // becomes the empty 250 to 250, not a reversed range. The next case does the same for the
    // start.
    case BeginSelToMarker: setSelection(cursor, std::max(selEnd, cursor)); scrollTo(cursor); return true;
    case EndSelToMarker: setSelection(std::min(selStart, cursor), cursor); scrollTo(cursor); return true;
    case SaveSelectionMenu:
    case LoadSelectionMenu: return true;
    case AddBookmark: addBookmarkAt(cursor); return true;
    case RemoveBookmark: {
        i32 i = nearestBookmark(cursor);
        // The reach is measured in screen pixels, so it covers more frames when zoomed out: at
        // 0.01 pixels per frame, 10 pixels are about 1000 frames.
        if (i >= 0 && std::llabs(pixelOfFrame(positions.bookmarks[(u32)i]) - pixelOfFrame(cursor)) <= 10) removeBookmark(i);
        return true;
    }
    case RemoveAllBookmarks: arrayFree(positions.bookmarks); invalidate(); return true;
    case NextBookmark:
    case PrevBookmark: {
        const BookmarkList& marks = positions.bookmarks;
        u32 c = (u32)std::min<u64>(cursor, kU32Max);
        if (command == NextBookmark) {
            // Finds the first bookmark strictly after the cursor, so one lying on the cursor is
            // skipped and repeated commands advance. Both searches need the bookmarks in ascending
            // order.
            const u32* next = std::upper_bound(marks.data, marks.data + marks.count, c);
            if (next != marks.data + marks.count) setCursor(*next);
        } else {
            // The entry before the lower bound is the last bookmark strictly below the cursor.
            // With bookmarks 100 and 300 and the cursor at 100 there is none, and the cursor
            // stays.
            const u32* below = std::lower_bound(marks.data, marks.data + marks.count, c);
            if (below != marks.data) setCursor(*(below - 1));
        }
        // Done even when no bookmark was found, which brings the cursor back into view.
        scrollTo(cursor);
        return true;
    }
    case NextSelection:
    case PrevSelection:
        // A selection of 0 to 0 stands for none. There is no neighbour to move to then, so the
        // stretch around the cursor is taken first.
        if (selStart == 0 && selEnd == 0)
            selectAround(cursor);
        else
            selectNeighbourStretch(command == NextSelection);
        showRange(selStart, selEnd);
        return true;
    case SelectAround: selectAround(cursor); return true;
    case BookmarkSelection:
        addBookmarkAt(selStart);
        addBookmarkAt(selEnd);
        return true;
    default: break;
    }
    if (command >= SaveSelection1 && command <= SaveSelection3) {
        // The slot index comes from the id: 584 - 582 = 2, the third slot.
        SavedSelection& s = positions.saved[command - SaveSelection1];
        s.start = (u32)std::min<u64>(selStart, kU32Max);
        s.end = (u32)std::min<u64>(selEnd, kU32Max);
        return true;
    }
    if (command >= LoadSelection1 && command <= LoadSelection3) {
        const SavedSelection& s = positions.saved[command - LoadSelection1];
        setSelection(s.start, s.end);
        showRange(s.start, s.end);
        invalidate();
        return true;
    }
    return false;
}

// The answers depend on the data kind: frame commands need any sound, while level grid, decibels,
// draw styles and track modes need sample data and are disabled for raw bytes.
i32 WavePane::commandState(u32 command) {
    if (command >= GraphScaleNormal && command <= GraphScaleMenu) {
        i32 state = GGraph::commandState(command);
        // A scale command the graph does not know falls through to the tests below.
        if (state != CommandUnknown) return state;
    }
    auto enabledIf = [](bool on) { return on ? CommandEnabled : CommandDisabled; };
    const bool shown = hasSound(), samples = dataKind == WaveSamples;
    const bool marks = positions.bookmarks.count > 0;
    if (command == ColorDefault || (command >= WaveColorBackground && command <= WaveColorAxis) || command == NewPeaks ||
        command == kTempFolderFailedNotification)
        return CommandEnabled;
    switch (command) {
    case SelectNone:
    case SelectAll:
    case VGrid:
    case Milliseconds:
    case BeginSelect:
    case EndSelect:
    case ExpandBeginSelect:
    case ExpandEndSelect:
    case SelectToLeft:
    case SelectToRight:
    case RulerOnOff:
    case RulerUpDown:
    case BeginSelToMarker:
    case EndSelToMarker:
    case AddBookmark: return enabledIf(shown);
    // Disabled at the ends of the sound, where cursorStep would find no other frame.
    case MarkerToLeft: return enabledIf(shown && cursor > 0);
    case MarkerToRight: return enabledIf(shown && cursor < frameCount);
    case StyleToggleStrokes:
    case StyleToggleLines:
    case StyleTogglePoints:
    case StyleStrokes:
    case StyleLines:
    case StylePoints:
    case HGrid:
    case Decibels:
    case TrackModes:
    case TrackModeOverlap:
    case TrackModeActive:
    case TrackModeShrink:
    case TrackModeAll: return enabledIf(samples);
    case RemoveBookmark:
    case RemoveAllBookmarks:
    case NextBookmark:
    case PrevBookmark:
    case NextSelection:
    case PrevSelection:
    case SelectAround: return enabledIf(shown && marks);
    case BookmarkSelection: return enabledIf(shown && (selStart != 0 || selEnd != 0));
    default: break;
    }
    // One run of ids, 581 to 588, covers both submenus and their six slots.
    if (command >= SaveSelectionMenu && command <= LoadSelection3) return enabledIf(shown);
    return CommandUnknown;
}

i32 WavePane::commandChecked(u32 command) {
    const u32 view = waveViewOptions.viewFlags, style = waveViewOptions.styleFlags & WaveStyleMask;
    const u32 mode = view & WaveTrackModeMask;
    switch (command) {
    case VGrid: return (view & WaveVerticalGrid) ? 1 : 0;
    case Milliseconds: return (view & WaveMilliseconds) ? 1 : 0;
    case HGrid: return (view & WaveHorizontalGrid) ? 1 : 0;
    case Decibels: return (view & WaveDecibels) ? 1 : 0;
    case RulerOnOff: return (view & WaveRulerShown) ? 1 : 0;
    case NoDraw:
    case PointDraw:
    case LineDraw:
    // The unsigned difference is the draw mode of the entry: 424 - 421 = 3 for the curve. In
    // playback or with the range tool none of the four matches.
    case CurveDraw: return drawMode == command - NoDraw ? 1 : 0;
    case StyleToggleStrokes: return (style & WaveStyleStrokes) ? 1 : 0;
    case StyleToggleLines: return (style & WaveStyleLines) ? 1 : 0;
    case StyleTogglePoints: return (style & WaveStylePoints) ? 1 : 0;
    // Compares all the style bits, whereas the toggles test one. With strokes and lines both on,
    // both toggles are checked and none of these three is.
    case StyleStrokes: return style == WaveStyleStrokes ? 1 : 0;
    case StyleLines: return style == WaveStyleLines ? 1 : 0;
    case StylePoints: return style == WaveStylePoints ? 1 : 0;
    case TrackModeOverlap: return mode == WaveTrackOverlap ? 1 : 0;
    case TrackModeActive: return mode == WaveTrackActive ? 1 : 0;
    case TrackModeAll: return mode == WaveTrackAll ? 1 : 0;
    case TrackModeShrink: return mode == WaveTrackShrink ? 1 : 0;
    default: return GGraph::commandChecked(command);
    }
}

i32 WavePane::commandValue(u32 command) {
    // Playback and the range tool lie above the curve mode and have no entry in this menu, so
    // NoDraw stands for them.
    if (command == DrawMenu) return drawMode <= WaveCurveDraw ? (i32)(NoDraw + drawMode) : (i32)NoDraw;
    if (command == TrackModes) {
        switch (waveViewOptions.trackMode()) {
        case WaveTrackOverlap: return TrackModeOverlap;
        case WaveTrackActive: return TrackModeActive;
        case WaveTrackAll: return TrackModeAll;
        default: return TrackModeShrink;
        }
    }
    return GGraph::commandValue(command);
}
