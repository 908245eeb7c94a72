#pragma once
// A folder put aside while a run uses its place (the real program's data folder, the user's, for the
// tests, the shots and the start-up bench) and put back at the run's end. What the run puts in the
// place carries its mark (a mark file in a folder, the mark as the whole text of a file), so that the
// next run clears what a cut run left there and puts the folder back first; anything else in the
// place is kept and the run fails naming it, since it may be the user's. The run's scope owns it.
#include <string>

// Who puts the folder aside, innermost first: a run of the tests, the shots or the bench, and the
// check that runs the tests around a folder of its own. Each has its own aside name and mark; a run
// recovers what its own kind and inner ones left, and clears only what they marked.
enum class AsideBy { ARun, TheCheck };

class AsideFolder {
public:
    // Puts back what a cut run left, puts the folder aside and makes the run's marked folder in
    // its place; held() says whether that was done, error() why not.
    explicit AsideFolder(const std::string& folder, AsideBy by = AsideBy::ARun);
    // Puts back, unless that was done.
    ~AsideFolder();
    AsideFolder(const AsideFolder&) = delete;
    AsideFolder& operator=(const AsideFolder&) = delete;

    bool held() const { return taken && !failed; }
    // Why the folder could not be put aside or back; empty when it could.
    const std::string& error() const { return why; }
    // Removes what the run has in the place and puts the folder back (once); false with the error.
    bool putBack();
    // The run's place anew, emptied: its marked folder, or a marked file where the folder would be.
    bool renew(bool asFile = false);

    // The name the folder is put aside under, and the mark's file in a folder of the run's.
    static std::string asideOf(const std::string& folder, AsideBy by);
    static const char* const markName;

    const std::string folder, aside;

private:
    bool fail(const std::string& reason);
    bool removePlace(int upTo);
    AsideBy by;
    bool taken = false;  // the place is the run's until put back
    bool existed = false;  // the folder is aside
    bool failed = false;
    std::string why;
};

// The data folder of a program of the same user (a test program's own has another product name).
std::string productDataFolder(const char* product);
