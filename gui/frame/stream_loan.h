#pragma once
// StreamLoan: a holder's shared stream lent to the caller's file (OpenFileRegistry::reopen) for a
// scope. The stream goes back and the record is free for others when the loan is ended or its
// scope is left, however it is left. The file outlives the loan.
#include "gui/frame/open_file_registry.h"

class StreamLoan {
public:
    // Borrows with the mode; an exception of the borrow leaves nothing lent.
    StreamLoan(GFile& file, OpenFileHolder* holder, u32 mode);
    // Ends a loan still running; a failure of that end is dropped.
    ~StreamLoan();
    StreamLoan(const StreamLoan&) = delete;
    StreamLoan& operator=(const StreamLoan&) = delete;

    bool lent() const { return running; }
    // Gives the stream back now: endReopen's answer, true when nothing is lent. Throws as endReopen.
    bool end();

    GFile& file;

private:
    bool running = false;
};
