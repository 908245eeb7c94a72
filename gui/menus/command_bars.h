#pragma once
// The store of the menus and tool bars of every window kind: a bag file of tag "ACTD", version 4.
#include <vector>

#include "core/bag.h"
#include "core/gstring.h"
#include "core/types.h"

class ErrorHandler;
struct GToolBarSpec;
struct WindowKind;

enum : u32 { CommandBarsVersion = 4 };

// The body of the file from the current records.
void writeCommandBars(GBag& bag);
// Applies a body. A kind's block is parsed in full before anything of the kind changes, so a damaged
// block leaves the kind as it was; the kinds before it keep what they read. False when a block was
// damaged.
bool readCommandBars(GBag& bag);
bool saveCommandBars(const char* path, ErrorHandler* handler = nullptr);
// A file of another tag or version changes nothing.
bool loadCommandBars(const char* path, ErrorHandler* handler = nullptr);

// The menus and tool bars of every kind as they were when taken, for a Cancel: restore puts them
// back in place, each record at its own address, so the bars on the screen keep their records and
// names. From take on a deleted user-made record is only retired here (deleteUserSpec); the end of
// the snapshot frees what is still retired, or hands it to an enclosing snapshot.
class CommandBarsSnapshot {
public:
    CommandBarsSnapshot() = default;
    ~CommandBarsSnapshot();
    CommandBarsSnapshot(const CommandBarsSnapshot&) = delete;
    CommandBarsSnapshot& operator=(const CommandBarsSnapshot&) = delete;

    void take();
    // Records made since are freed; retired ones come back; every record's order and fields are
    // those taken. Nothing before take.
    void restore();

private:
    struct Saved {
        GToolBarSpec* spec;
        WindowKind* kind;
        i32 p1, p2, p3, p4;
        bool titled;
        GString userTitle;
        u8 customised, shown;
        u32 entryKind;
        std::vector<i32> userIds;
    };
    bool holds(const GToolBarSpec* spec) const;

    bool taken = false;
    std::vector<Saved> saved;  // every record of every kind, in list order
    std::vector<GToolBarSpec*> retired;
    std::vector<GToolBarSpec*>* outer = nullptr;
};
