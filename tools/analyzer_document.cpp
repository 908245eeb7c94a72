/*
 * Parses a file into a block tree for the analyzer page and hands out readers and reports on it.
 * open registers the holder with the open-file registry, borrows a stream just for the parse, and
 * leaves the holder attached so that newDataSource can read bytes later. close undoes both and may
 * be called repeatedly.
 */
#include "tools/analyzer_document.h"

#include "app/program_file_dialogs.h"
#include "app/window_kinds.h"
#include "gui/frame/stream_loan.h"
#include "gui/views/file_data_source.h"

FileStructureDocument::FileStructureDocument(ErrorHandler* handler) : holder(handler), handler(handler) {}

FileStructureDocument::~FileStructureDocument() { close(); }

bool FileStructureDocument::open(const char* path) {
    close();
    if (!OpenFileRegistry::attach(path, &holder)) return false;
    GFile file(handler);
    {
        // The inner scope ends the loan before the detach below, which is reached only when no
        // stream was lent.
        StreamLoan loan(file, &holder, FileFlag::Read);
        if (loan.lent()) {
            // A file that fails part way keeps the blocks read so far.
            structure = new FileStructure;
            structure->read(nullptr, file, 0);
            return true;
        }
    }
    OpenFileRegistry::detach(&holder);
    return false;
}

void FileStructureDocument::close() {
    delete structure;
    structure = nullptr;
    if (holder.record) OpenFileRegistry::detach(&holder);
}

BlockDataSource* FileStructureDocument::newDataSource() {
    if (!holder.record) return nullptr;
    FileDataSource* source = new FileDataSource;
    source->file.flags = FileFlag::Quiet;
    if (!source->attach(&holder)) {
        delete source;
        return nullptr;
    }
    return source;
}

bool FileStructureDocument::writeReport(GFile& out, u32 kind) { return structure && structure->report(out, kind); }

GPlacer* makeAnalyzerPage(GWindow* parent) {
    // Static because each document keeps a pointer to it for its whole life.
    static WindowErrorHandler handler;
    return new GFileAnalyzerPlacer(parent, new FileStructureDocument(&handler), &analyzedFileDialog, &textReportDialog,
                                   &analyzerFolderList, programWindowKind(KindAnalyzer));
}
