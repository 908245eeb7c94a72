#include "gui/frame/stream_loan.h"

StreamLoan::StreamLoan(GFile& file, OpenFileHolder* holder, u32 mode) : file(file) {
    running = OpenFileRegistry::reopen(file, holder, mode);
    // A stream lent whose position could not be set goes back at once.
    if (!running && (file.flags & RegistryMode::Held)) OpenFileRegistry::endReopen(file);
}

StreamLoan::~StreamLoan() {
    try {
        end();
    } catch (...) {
    }
}

bool StreamLoan::end() {
    if (!running) return true;
    running = false;
    return OpenFileRegistry::endReopen(file);
}
