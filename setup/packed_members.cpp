/*
 * Unpacks the program files an installer carries behind its image, either all of them below a
 * folder or a single one by its relative path. Both jobs go through walkIndex, which reads the
 * index entry by entry, keeps the current folder path and works out each file's offset by adding
 * up the packed lengths before it. Files to be written pass through writeMember to
 * gzipMemberStream, which inflates or copies the bytes. The walk takes its first offset from the
 * source's position, so a caller must seek to the first member beforehand.
 */
#include "setup/packed_members.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "app/installer_texts.h"
#include "core/error.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "core/progress.h"
#include "setup/install_record.h"

const char* const kUnpackFailed = "Unpack failed.";
const char* const kMemberNotFound = "File was not found in archive:";

namespace {
// Both the size of each work buffer and the most bytes moved in one step, 262144. Being far below
// the u32 limit, it makes the narrowing casts of the remaining sizes lossless.
const u32 kChunk = 1 << 18;

bool unpackFailed(GFile& output) { return reportFileError(output, kUnpackFailed, nullptr, 0), false; }

// Copies exactly `size` bytes from the source's position.
bool copyStored(GFile& source, GFile& output, u64 size, std::vector<u8>& buffer) {
    while (size) {
        // A size of 600000 goes in steps of 262144, 262144 and 75712. A size of 0 skips the loop
        // and counts as success.
        u32 n = size < kChunk ? (u32)size : kChunk;
        if (!fileRead(source, buffer.data(), n) || !fileWrite(output, buffer.data(), n)) return false;
        size -= n;
    }
    return true;
}

bool inflateMember(GFile& source, GFile& output, u64 unpackedSize, u64 packedLength, std::vector<u8>& in,
                   std::vector<u8>& out) {
    z_stream z = {};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so Z_STREAM_END
    // also means that the trailer's checksum and length matched.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    u64 left = packedLength;
    u64 written = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // Input is refilled only once zlib has used it up, as one full input chunk can yield many
        // output chunks. Reading is limited by the packed length, so inflating never runs on into
        // the next member.
        if (z.avail_in == 0) {
            if (!left) break;  // the member's bytes ran out before the stream ended
            u32 n = left < kChunk ? (u32)left : kChunk;
            if (!fileRead(source, in.data(), n)) break;
            left -= n;
            z.next_in = in.data();
            z.avail_in = n;
        }
        z.next_out = out.data();
        z.avail_out = kChunk;
        status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress. The next turn brings fresh
        // output space and, if needed, more input, so it does not end the loop.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
        u32 produced = kChunk - z.avail_out;
        // The subtraction cannot wrap, because written never passes unpackedSize. With 100 bytes
        // expected and 90 written, 11 more end the loop before they reach the output.
        if (produced > unpackedSize - written) break;  // longer than its index entry says
        if (produced && !fileWrite(output, out.data(), produced)) break;
        written += produced;
    }
    // Every way out of the loop is a break, so that zlib's state is released here on failure as
    // well.
    inflateEnd(&z);
    return status == Z_STREAM_END && written == unpackedSize;
}

bool reportBadName(GFile& source, const char* name) {
    reportMessageDetail(source.handler, installerText(InstallerText::BadInstallName), name, 0);
    return false;
}

bool reportDamagedIndex(GFile& source) {
    reportToHandler(source.handler, kNoInstallationData, nullptr, source.name, 0);
    return false;
}

// One walk over the index: folder entries move `path` (refusing names that are not one component
// and leaving past the top); each file entry goes to `onFile` with its member's offset. An index
// that runs out before its end entry is damaged installation data.
template <class OnFile>
bool walkIndex(GFile& source, GBag& index, GString& path, u64 membersEnd, OnFile onFile) {
    // The offset is counted here and not read back from the source, since onFile may move the
    // source while it extracts.
    i64 offset = 0;
    if (!fileTell(source, &offset)) return false;
    std::vector<u32> parents;
    index.pos = 0;
    try {
        for (;;) {
            u32 kind = bagGetU32(index);
            if (kind == MemberKind::Enter || kind == MemberKind::File) {
                const char* name = bagReadText(index);
                // A name with a separator or a parent reference could lead outside the target
                // folder, so the name is checked before it becomes part of any path.
                if (!isSingleComponent(name)) return reportBadName(source, name);
                if (kind == MemberKind::Enter) {
                    // The length before the separator is kept, so that leaving removes both name
                    // and separator. Entering "x" below "bin" saves 3 and makes "bin\x"; leaving
                    // cuts 5 - 3 = 2 characters.
                    parents.push_back(path.length);
                    if (path.length) stringAppendChar(path, '\\');
                    stringAppend(path, name);
                    if (!onFile(kind, name, 0, 0, 0)) return false;
                    continue;
                }
                u64 packedLength, unpackedSize;
                bagReadU64(index, &packedLength);
                bagReadU64(index, &unpackedSize);
                // Comparing with the room left avoids an overflowing sum. With membersEnd 1000 and
                // offset 900, a packed length of 200 exceeds the 100 left and is refused.
                if ((u64)offset > membersEnd || packedLength > membersEnd - (u64)offset)
                    return reportDamagedIndex(source);
                int result = onFile(kind, name, (u64)offset, packedLength, unpackedSize);
                // For a file, onFile answers above 0 to go on, 0 to fail and below 0 to end the
                // walk early with success.
                if (result <= 0) return result == 0 ? false : true;
                offset += (i64)packedLength;
            } else if (kind == MemberKind::Leave) {
                if (parents.empty()) return reportBadName(source, "..");
                stringTruncate(path, path.length - parents.back());
                parents.pop_back();
            } else if (kind == MemberKind::End) {
                return onFile(kind, nullptr, 0, 0, 0) != 0;
            }
        }
    } catch (const GBagException&) {
        return reportDamagedIndex(source);
    }
}

// Opens the file, inflates the member into it and closes it; a failed file is removed.
bool writeMember(GFile& source, const char* path, u64 offset, u64 packedLength, u64 unpackedSize) {
    GFile output(source.handler);
    // A failed open returns before the removal below, so a file that could not be opened for
    // writing is not deleted.
    if (!fileOpen(output, path, FileMode::Write)) return false;
    // Closing is part of the success, as a write error may show up only then.
    bool ok = gzipMemberStream(source, (i64)offset, output, unpackedSize, packedLength) && fileClose(output);
    if (!ok) {
        fileCloseQuietly(output);
        deleteFile(path);
    }
    return ok;
}
}  // namespace

bool gzipMemberStream(GFile& source, i64 offset, GFile& output, u64 unpackedSize, u64 packedLength) {
    if (offset != -1 && !fileSeek(source, offset, 0)) return unpackFailed(output);
    if (offset == -1 && !fileTell(source, &offset)) return unpackFailed(output);
    if (!fileRewind(output)) return false;
    std::vector<u8> in(kChunk), out(kChunk);
    u8 magic[2] = {};
    // A member shorter than two bytes leaves the magic at zero and is therefore taken as stored.
    if (packedLength >= 2 && !fileRead(source, magic, 2)) return unpackFailed(output);
    if (!fileSeek(source, offset, 0)) return unpackFailed(output);
    bool ok = magic[0] == 0x1f && magic[1] == 0x8b
                  ? inflateMember(source, output, unpackedSize, packedLength, in, out)
                  : unpackedSize <= packedLength && copyStored(source, output, unpackedSize, in);
    // The general message is added only when neither file is marked as failed, as with a corrupt
    // stream or a wrong size.
    if (!ok) return output.failed() || source.failed() ? false : unpackFailed(output);
    // The end is computed from the index length, whatever number of bytes the reading used.
    return fileSeek(source, offset + (i64)packedLength, 0);
}

bool unpackAllMembers(const char* targetFolder, GFile& source, GBag& index, JobProgress* progress, u64 membersEnd) {
    GString path;
    u64 done = 0;
    return walkIndex(source, index, path, membersEnd,
                     [&](u32 kind, const char* name, u64 offset, u64 packedLength, u64 unpackedSize) -> int {
                         if (kind == MemberKind::End) return 1;
                         GString full(targetFolder);
                         if (path.length) pathJoin(full, path.c_str());
                         if (kind == MemberKind::Enter) {
                             // The index enters a folder before listing its files, so the folder
                             // exists when they are opened. One that is already there is accepted.
                             if (pathIsDirectory(full.c_str())) return 1;
                             return createDirectory(full.c_str(), source.handler) ? 1 : 0;
                         }
                         pathJoin(full, name);
                         if (!writeMember(source, full.c_str(), offset, packedLength, unpackedSize)) return 0;
                         done += unpackedSize;
                         // A nonzero answer from the progress object stops the unpacking as a
                         // failure; files finished before that stay on disk.
                         if (progress && progress->report(done, full.c_str())) return 0;
                         return 1;
                     });
}

bool extractMember(GFile& source, GBag& index, const char* memberPath, const char* outputPath, u64 membersEnd) {
    GString path;
    return walkIndex(source, index, path, membersEnd,
                     [&](u32 kind, const char* name, u64 offset, u64 packedLength, u64 unpackedSize) -> int {
                         if (kind == MemberKind::Enter) return 1;
                         if (kind == MemberKind::End) {
                             reportToHandler(source.handler, kMemberNotFound, nullptr, memberPath, 0);
                             return 0;
                         }
                         GString full(path);
                         if (full.length) stringAppendChar(full, '\\');
                         stringAppend(full, name);
                         // The comparison needs the whole relative path with backslashes, such as
                         // "doc\a.txt". Files that do not match are passed over without reading
                         // their bytes.
                         if (!stringEquals(full, memberPath)) return 1;
                         // Found: the walk ends here with the file's result.
                         return writeMember(source, outputPath, offset, packedLength, unpackedSize) ? -1 : 0;
                     });
}

bool extractFromInstaller(const char* installerPath, const InstallRecord* record, ErrorHandler* handler,
                          GBag* index, const char* memberPath, const char* outputPath) {
    InstallRecord readRecord;
    GBag readIndex;
    // Record and index are used as a pair: if either is missing or the index is empty, both are
    // read again from the installer.
    if (!record || !index || !index->size) {
        if (!readInstallRecord(installerPath, handler, &readRecord, &readIndex)) return false;
        record = &readRecord;
        index = &readIndex;
    }
    GFile source(handler);
    if (!fileOpen(source, installerPath, FileMode::Read)) return false;
    if (!index->size) return reportToHandler(handler, kMemberNotFound, nullptr, memberPath, 0), false;
    // A record offset of 0 means that no record follows the members, so the file's end is the
    // limit.
    u64 membersEnd = record->recordOffset ? record->recordOffset : (u64)fileSize(source);
    // walkIndex takes this position as the offset of the first member.
    if (!fileSeek(source, (i64)record->imageSize, 0)) return false;
    bool ok = extractMember(source, *index, memberPath, outputPath, membersEnd);
    fileCloseQuietly(source);
    return ok;
}
