/*
 * Reads, checks and writes the installation data at the end of an installer or an installed
 * program. The layout is version, body length and body, then an optional index with its length,
 * and last a footer with the record's offset and a marker. Reading therefore starts from the end:
 * readInstallRecord checks the footer, jumps to the record, has its body parsed, vets the names
 * and then loads the index. writeInstalledTail writes the same layout front to back, so a change
 * to one side must be made to the other.
 */
#include "setup/install_record.h"

#include <cstring>

#include "app/installer_texts.h"
#include "core/error.h"
#include "core/exceptions.h"
#include "core/paths.h"

const char* const kInstallerTooSmall = "Specified file is too small to be installer.";
const char* const kNoInstallationData = "Specified file does not contain installation data.";
const char* const kBadInstallerVersion = "Bad version of installer.";

// Reading and writing both walk the texts by index, so this order is the order in the stored body.
// Moving an entry would make existing files load into the wrong fields.
GString InstallRecord::* const InstallRecord::textFields[textCount] = {
    &InstallRecord::displayName,     &InstallRecord::publisher,     &InstallRecord::folderName,
    &InstallRecord::uninstallKeyName, &InstallRecord::reservedText, &InstallRecord::startMenuFolder,
    &InstallRecord::runFileName,     &InstallRecord::desktopShortcut, &InstallRecord::exeName,
    &InstallRecord::licenseMember,   &InstallRecord::logoMember,    &InstallRecord::buildFolder,
};

InstallRecord::InstallRecord(const InstallRecord& other) { *this = other; }

InstallRecord& InstallRecord::operator=(const InstallRecord& other) {
    // Without this test a self-assignment would empty the shortcut list before copying from it.
    if (this == &other) return *this;
    for (u32 i = 0; i < textCount; ++i) text(i) = other.text(i);
    deleteOwnedArray(shortcutNames);
    for (u32 i = 0; i < other.shortcutNames.count; ++i) stringListAppend(shortcutNames, stringListAt(other.shortcutNames, i));
    imageSize = other.imageSize;
    payloadSize = other.payloadSize;
    extraSize = other.extraSize;
    recordOffset = other.recordOffset;
    return *this;
}

InstallRecord::~InstallRecord() { deleteOwnedArray(shortcutNames); }

void InstallRecord::clear() {
    for (u32 i = 0; i < textCount; ++i) arrayFree(text(i));
}

// ---- names ----

bool isSingleComponent(const char* name) {
    if (!name || !*name || !strcmp(name, ".") || !strcmp(name, "..")) return false;
    // A colon is refused as well, since it can introduce a drive or an alternate data stream.
    return !strpbrk(name, "\\/:");
}

// Null and empty pass, because the names are optional. The loop compares whole components:
// "a\..\b" fails at its second part, while "a..b" is one part of four characters and passes.
bool isSafeRelativePath(const char* path) {
    if (!path) return true;
    if (path[0] == '\\' || path[0] == '/' || strchr(path, ':')) return false;
    for (const char* part = path;;) {
        u32 n = (u32)strcspn(part, "\\/");
        if (n == 2 && part[0] == '.' && part[1] == '.') return false;
        if (!part[n]) return true;
        part += n + 1;
    }
}

bool checkRecordNames(const InstallRecord& record, ErrorHandler* handler) {
    const GString* paths[] = {&record.folderName,  &record.startMenuFolder, &record.runFileName, &record.desktopShortcut,
                              &record.exeName,     &record.licenseMember,   &record.logoMember};
    const char* bad = nullptr;
    // Keeps the first offending name, which is the one reported; later names are not looked at.
    for (const GString* path : paths)
        if (!bad && !isSafeRelativePath(path->c_str())) bad = path->c_str();
    for (u32 i = 0; !bad && i < record.shortcutNames.count; ++i)
        if (!isSafeRelativePath(stringListAt(record.shortcutNames, i))) bad = stringListAt(record.shortcutNames, i);
    if (!bad) return true;
    reportMessageDetail(handler, installerText(InstallerText::BadInstallName), bad, 0);
    return false;
}

// ---- reading ----

namespace {
bool failWith(GFile& file, const char* message) {
    reportToHandler(file.handler, message, nullptr, file.name, 0);
    fileCloseQuietly(file);
    return false;
}

// Every text of the body must hold its NUL where its length says.
bool textsEndInNul(const GBag& body) {
    u32 pos = 0;
    for (u32 i = 0; i < InstallRecord::textCount; ++i) {
        if (body.size - pos < 4) return true;  // the bag reader reports the short body
        // The length leaves out the NUL, and an empty text is stored without one. "abc" has length
        // 3 and takes 4 + 3 + 1 = 8 bytes, so pos goes from 0 to 4 and then to 8.
        u32 n;
        memcpy(&n, body.data + pos, 4);
        pos += 4;
        if (!n) continue;
        // Added in 64 bits, because a length of 0xFFFFFFFF plus one would wrap to 0 and pass as
        // fitting. A NUL inside the text is refused below just like a missing one at its end.
        if ((u64)body.size - pos < (u64)n + 1) return true;
        if (memchr(body.data + pos, 0, n) || body.data[pos + n] != 0) return false;
        pos += n + 1;
    }
    return true;
}
}  // namespace

bool readInstallRecordBody(GFile& file, InstallRecord& record, u64 limit) {
    u32 head[2];
    if (!fileRead(file, head, 4)) return false;
    // Checked before the length is read, so a record of another version is reported as such.
    if (head[0] != InstallFooter::recordVersion) return failWith(file, kBadInstallerVersion);
    if (!fileRead(file, head + 1, 4)) return false;
    i64 position = 0;
    if (!fileTell(file, &position)) return false;
    u64 end = (u64)fileSize(file);
    // The body may reach neither past the file nor past the caller's limit, which
    // readInstallRecord sets to the start of the footer. The length is compared before the
    // allocation, so a damaged one cannot ask for a huge buffer, and position is tested first so
    // that the subtraction cannot wrap.
    if (limit < end) end = limit;
    if ((u64)position > end || head[1] > end - (u64)position) return failWith(file, kNoInstallationData);
    GBag body;
    bagAllocate(body, head[1]);
    if (!fileRead(file, body.data, head[1])) return false;
    if (!textsEndInNul(body)) return failWith(file, kNoInstallationData);
    try {
        for (u32 i = 0; i < InstallRecord::textCount; ++i) bagReadGString(body, record.text(i));
        bagReadStringList(body, record.shortcutNames);
        bagReadU64(body, &record.imageSize);
        bagReadU64(body, &record.payloadSize);
        bagReadU64(body, &record.extraSize);
    } catch (const GBagException&) {
        // A body shorter than its fields.
        return failWith(file, kNoInstallationData);
    }
    return true;
}

bool readInstallRecord(const char* path, ErrorHandler* handler, InstallRecord* record, GBag* index) {
    // Emptied up front, so the caller does not keep an old index when the file has none or reading
    // fails early.
    if (index) bagFree(*index);
    GFile file(handler);
    if (!fileOpen(file, path, FileMode::Read)) return false;
    i64 size = fileSize(file);
    if (size < 0) return false;
    if (size < (i64)InstallFooter::size) return failWith(file, kInstallerTooSmall);
    u8 footer[InstallFooter::size];
    if (!fileSeek(file, size - InstallFooter::size, 0) || !fileRead(file, footer, sizeof footer)) return false;
    if (memcmp(footer + 8, InstallFooter::marker, 4)) return failWith(file, kNoInstallationData);
    // The offset fills the footer's first 8 bytes and the marker the next 4. With the footer at
    // 1000, the largest offset accepted is 992, which leaves room for the two header words.
    u64 recordOffset;
    memcpy(&recordOffset, footer, 8);
    u64 footerStart = (u64)size - InstallFooter::size;
    // The version and length words must lie before the footer.
    if (recordOffset > footerStart || footerStart - recordOffset < 8) return failWith(file, kNoInstallationData);
    if (!fileSeek(file, (i64)recordOffset, 0)) return false;
    // Without a record to fill, the footer checks are the whole test, and no index is read even if
    // one was asked for.
    if (!record) return fileCloseQuietly(file), true;

    // The offset comes from the footer, not from the body. installProgramFiles later uses it as
    // the end of the members.
    record->recordOffset = recordOffset;
    if (!readInstallRecordBody(file, *record, footerStart)) return false;
    // The image lies in front of the record, so a larger size cannot be right.
    if (record->imageSize > recordOffset) return failWith(file, kNoInstallationData);
    if (record->displayName.empty()) {
        record->displayName = productName();
        GString version = versionText();
        if (version.length) stringConstruct(record->displayName, productName().c_str(), ' ', version.c_str());
    }
    if (!checkRecordNames(*record, handler)) return fileCloseQuietly(file), false;
    if (index) {
        i64 position = 0;
        if (!fileTell(file, &position)) return false;
        // An older installed copy: the footer follows the body.
        if ((u64)position < footerStart) {
            u32 m;
            // Four bytes are needed for the length itself, and the index must fit into what is
            // left: with 100 bytes before the footer, m may be at most 96.
            if (footerStart - (u64)position < 4 || !fileRead(file, &m, 4)) return failWith(file, kNoInstallationData);
            if (m > footerStart - (u64)position - 4) return failWith(file, kNoInstallationData);
            bagAllocate(*index, m);
            if (!fileRead(file, index->data, m)) return false;
        }
    }
    fileCloseQuietly(file);
    return true;
}

namespace {
// Turns a reported file error into an exception, which is why hasInstallRecord does not test the
// results of its file calls. Its callers must expect GException as well as false.
class ThrowingHandler : public ErrorHandler {
public:
    bool report(const char*, int) override { throw GException(); }
};
}  // namespace

bool hasInstallRecord(const char* path) {
    ThrowingHandler handler;
    GFile file(&handler);
    fileOpen(file, path, FileMode::Read);
    i64 size = fileSize(file);
    // A file too short for a footer is a plain false. Otherwise the marker alone decides, and the
    // record itself is not examined.
    if (size < (i64)InstallFooter::size) return false;
    char marker[4];
    fileSeek(file, size - InstallFooter::size + 8, 0);
    fileRead(file, marker, 4);
    return memcmp(marker, InstallFooter::marker, 4) == 0;
}

// ---- writing ----

bool writeInstallRecordBody(const InstallRecord& record, GFile& file) {
    // The body is gathered in memory first, because its length has to be written in front of it.
    // The fields must follow the order in which readInstallRecordBody takes them.
    GBag body;
    for (u32 i = 0; i < InstallRecord::textCount; ++i) bagWriteGString(body, record.text(i));
    bagWriteStringList(body, record.shortcutNames);
    bagWriteU64(body, record.imageSize);
    bagWriteU64(body, record.payloadSize);
    bagWriteU64(body, record.extraSize);
    u32 head[2] = {InstallFooter::recordVersion, body.size};
    return fileWrite(file, head, sizeof head) && fileWrite(file, body.data, body.size);
}

bool writeInstallFooter(GFile& file, u64 recordOffset) {
    // Starts zeroed, so bytes not covered by the offset and the marker are written as 0.
    u8 footer[InstallFooter::size] = {};
    memcpy(footer, &recordOffset, 8);
    memcpy(footer + 8, InstallFooter::marker, 4);
    return fileWrite(file, footer, sizeof footer);
}

bool writeInstalledTail(GFile& file, const InstallRecord& record, const GBag& index) {
    // Taken before anything is written, because the footer must point at the start of the record.
    i64 recordOffset = 0;
    if (!fileTell(file, &recordOffset)) return false;
    // Works on a copy so that the caller's record keeps its payloadSize. The installed program
    // carries no packed members, hence the 0. The index length is written even when it is 0.
    InstallRecord installed(record);
    installed.payloadSize = 0;
    u32 m = index.size;
    return writeInstallRecordBody(installed, file) && fileWrite(file, &m, 4) && fileWrite(file, index.data, m) &&
           writeInstallFooter(file, (u64)recordOffset);
}
