/*
 * Reads blocks from a stream shared with other users of the file. Reads go through borrowed, which
 * clears the flag word, takes the stream on loan and runs the step. attach must come first:
 * without a holder a fill fails.
 */
#include "gui/views/file_data_source.h"

#include <cstdio>

#include "gui/frame/stream_loan.h"

namespace {
// The file's flag word returns on every path, after its loan.
struct KeptFlags {
    GFile& file;
    u32 saved;
    explicit KeptFlags(GFile& file) : file(file), saved(file.flags) { file.flags = 0; }
    ~KeptFlags() { file.flags = saved; }
};
}  // namespace

FileDataSource::~FileDataSource() {
    if (file.fp) {
        try {
            // An exception leaving a destructor would end the program.
            OpenFileRegistry::endReopen(file);
        } catch (...) {
        }
    }
    file.fp = nullptr;
}

template <class Step> bool FileDataSource::borrowed(Step step) {
    if (!holder) return false;
    // Declared before the loan and so destroyed after it: the stream goes back first, then the old
    // flags return.
    KeptFlags kept(file);
    StreamLoan loan(file, holder, FileFlag::Read | RegistryMode::OthersWait);
    return loan.lent() && step();
}

bool FileDataSource::attach(OpenFileHolder* fileHolder) {
    holder = fileHolder;
    reserve(512);
    file.flags &= ~(u32)FileFlag::Eof;
    i64 n = -1;
    bool ok = borrowed([&] {
        n = fileSize(file);
        return n >= 0;
    });
    knownSize = ok ? (u64)n : 0;
    reset();
    return ok;
}

bool FileDataSource::fill(u64 position, u32 count, u8* buffer) {
    return borrowed([&] { return !count || (fileSeek(file, (i64)position, SEEK_SET) && fileRead(file, buffer, count)); });
}
