/*
 * Builds the target-format tree for one source file: which groups appear, what rows they hold and
 * what text describes the source. collectFormatGroups parses the file, takes its first sound
 * stream and branches on the file kind; a wave file gets encoder targets, other kinds get decoder
 * targets. Rows come from ACM drivers, the codec library and the own format, and the ACM and codec
 * library queries for them go through the converterCalls table. Groups are gathered first and then
 * moved in display order into a FormatTreeBuild, which owns them until a tree takes them over.
 */
#include "tools/converter_tree.h"

#include <windows.h>
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "core/error.h"
#include "gui/frame/stream_loan.h"
#include "gui/kernel/message_box.h"
#include "gui/paint/image_list_cache.h"
#include "mm/codec_plugin.h"
#include "mm/mm_texts.h"
#include "mm/riff_block.h"
#include "mm/sound_format.h"
#include "tools/conversion_task.h"
#include "tools/file_structure.h"

namespace {
bool systemListDrivers(std::vector<AcmDriverInfo>& drivers) { return enumAcmDrivers(drivers, false, nullptr); }
// A null handle counts as a failure even when the open call reports success, so callers may use
// the handle after true.
bool systemOpenDriver(void** driver, void* id) { return openAcmDriver(driver, id, nullptr) && *driver; }
void systemCloseDriver(void* driver) { closeAcmDriver(driver, nullptr); }
bool systemEnumFormats(void* driver, const WAVEFORMATEX* source, u32 flags, AcmFormatCallback callback, void* context) {
    return enumAcmFormats(driver, source, flags, callback, context, nullptr);
}
void systemListEncoders(std::vector<CodecEncoderInfo>& out) {
    out.clear();
    listCodecEncoders(codecPlugin().enumerateEncoders, out);
}
void systemListDecoders(const char* path, std::vector<CodecDecoderInfo>& out) {
    out.clear();
    listCodecDecoders(codecPlugin().enumerateDecoders, path, out);
}
}  // namespace

// The entries are positional: their order must follow the field order of ConverterCalls.
// converterCalls below is a changeable copy, so assigning this constant back restores the real
// calls.
const ConverterCalls converterCallsDefaults = {systemListDrivers, systemOpenDriver, systemCloseDriver,
                                               systemEnumFormats, acmFormatTagName,  acmFormatText,
                                               systemListEncoders, systemListDecoders, codecParsedStreams};
ConverterCalls converterCalls = converterCallsDefaults;

ConverterFormatNode::ConverterFormatNode(const char* groupName) { stringAssignText(name, groupName); }

// Passing the group to BlockBase links the node under it, so callers can drop the returned
// pointer. The name is copied, but description is kept as a bare pointer and must outlive the
// node.
ConverterFormatNode::ConverterFormatNode(ConverterFormatNode* group, u32 kind, i32 tag, const char* text,
                                         const char* description)
    : BlockBase(group), description(description), tag(tag), kind(kind) {
    stringAssignText(name, text);
}

void ConverterFormatNode::displayName(GString& out) const {
    if (description) stringFormat(out, "%s: %s", description, name.c_str());
    else stringAssignText(out, name.c_str());
}

void* ConverterFormatNode::image() const { return kind == FormatGroupNode ? nullptr : getImageList(FormatNodeImage); }

// A plain PCM format may end after 16 bytes with no cbSize, so only 16 are copied and cbSize is
// never read from it. The buffer still gets at least 18 zeroed bytes, and cbSize is rewritten to
// match: PCM gives 18 bytes and cbSize 0, while a format with cbSize 12 gives 30 bytes and keeps
// 12.
AcmFormatRecord makeAcmFormatRecord(const WAVEFORMATEX* format, const char* text) {
    AcmFormatRecord r;
    const u32 size = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : 18 + format->cbSize;
    r.format.assign(std::max<u32>(size, 18), 0);
    memcpy(r.format.data(), format, size);
    mutableFormat(r.format)->cbSize = (u16)(r.format.size() - 18);
    stringAssignText(r.text, text ? text : "");
    return r;
}

// The context is cast unchecked and must be an AcmFormatRecords. A format with another tag is
// skipped but still answered with true, as a kept one is.
bool collectPcmTarget(void* records, const WAVEFORMATEX* format, const char* formatText) {
    if (format->wFormatTag != WAVE_FORMAT_PCM) return true;
    GString text;
    stringFormat(text, "PCM; %s", formatText ? formatText : "");
    static_cast<AcmFormatRecords*>(records)->push_back(makeAcmFormatRecord(format, text.c_str()));
    return true;
}

bool collectAcmTarget(void* records, const WAVEFORMATEX* format, const char* formatText) {
    static_cast<AcmFormatRecords*>(records)->push_back(makeAcmFormatRecord(format, formatText));
    return true;
}

// Walks the records in place. PCM records that stay plain are passed over without touching
// previous, so the tags 0x55, 1, 0x55 cost one name query, not two.
void nameAcmTargets(AcmFormatRecords& records, void* driver, const AcmDriverInfo& details) {
    const bool pcmConverter = details.mid == 1 && details.pid == 0x26;
    u32 previous = 0xFFFF;
    std::string tagName;
    std::set<u32> unreadable;
    for (size_t i = 0; i < records.size();) {
        AcmFormatRecord& r = records[i];
        const u32 tag = asFormat(r.format)->wFormatTag;
        if (tag == WAVE_FORMAT_PCM && !pcmConverter) {
            ++i;
            continue;
        }
        if (tag != previous) {
            previous = tag;
            if (!converterCalls.tagName(driver, tag, tagName)) unreadable.insert(tag);
        }
        // Erasing moves the next record to index i, so i must not advance here. The tag stays in
        // the set, which removes its later records too.
        if (unreadable.count(tag)) {
            records.erase(records.begin() + (std::ptrdiff_t)i);
            continue;
        }
        GString text;
        stringFormat(text, "%s; %s", tagName.c_str(), r.text.c_str());
        stringCopy(r.text, text);
        ++i;
    }
}

// For example, tag 0x11 (17) lies in 16 to 32 and goes to ADPCM; a tag no test matches goes to the
// other group.
FormatGroup acmTargetGroup(u32 tag) {
    if (tag == WAVE_FORMAT_PCM) return GroupPcm;
    if (tag == 2 || (tag >= 16 && tag <= 32)) return GroupAdpcm;
    if (tag == 0x55) return GroupMp3;
    if (tag == 0x50) return GroupMp2;
    if (tag >= 0x674F && tag <= 0x6771) return GroupOgg;
    return GroupOther;
}

// Whoever hands a group to a tree must clear its entry here, or it would be deleted twice; null
// entries do no harm.
FormatTreeBuild::~FormatTreeBuild() {
    for (ConverterFormatNode* g : groups) delete g;
}

// Only the first countedGroups entries are looked at, and null ones are ignored. A build can
// therefore hold groups and still answer false.
bool FormatTreeBuild::hasCountedRows() const {
    for (size_t i = 0; i < countedGroups && i < groups.size(); ++i)
        if (groups[i]) return true;
    return false;
}

namespace {
const char* groupName(FormatGroup g) {
    switch (g) {
    case GroupOwn: return "Ravo";
    case GroupMp2: return "MP2";
    case GroupMp3: return "MP3";
    case GroupOgg: return "Ogg";
    case GroupPcm: return "PCM";
    case GroupAdpcm: return "ADPCM";
    default: return mmText(MmText::ConverterOtherGroup);
    }
}

// Groups are created on first request, so one exists only when a row is about to be put in it.
// Whatever take() has not moved out is deleted with this struct.
struct Groups {
    ConverterFormatNode* at[GroupCount] = {};
    ~Groups() {
        for (ConverterFormatNode* g : at) delete g;
    }
    ConverterFormatNode* get(FormatGroup g) {
        if (!at[g]) at[g] = new ConverterFormatNode(groupName(g));
        return at[g];
    }
};

// Group of a codec library encoder family and its node tag.
FormatGroup encoderGroup(u32 family, i32* tag) {
    static const struct {
        FormatGroup group;
        i32 tag;
    } table[] = {{GroupPcm, 1}, {GroupAdpcm, 2}, {GroupMp2, 0x50}, {GroupMp3, 0x55}, {GroupOgg, 0x674F}};
    // The family indexes the table directly: family 3 yields the MP3 group and tag 0x55. From 5 up
    // the tag is -1 and the row goes to the other group.
    if (family < 5) {
        *tag = table[family].tag;
        return table[family].group;
    }
    *tag = -1;
    return GroupOther;
}

void codecEntryName(GString& out, const GString& shortName, const GString& longName) {
    stringFormat(out, "%s [%s]", shortName.c_str(), longName.c_str());
}

void addWaveEncoders(Groups& groups) {
    std::vector<CodecEncoderInfo> encoders;
    converterCalls.listEncoders(encoders);
    for (const CodecEncoderInfo& e : encoders) {
        i32 tag;
        FormatGroup g = encoderGroup(e.family, &tag);
        GString name;
        codecEntryName(name, e.shortName, e.longName);
        auto* node = new ConverterFormatNode(groups.get(g), FormatPluginNode, tag, name.c_str(),
                                             mmText(MmText::ConverterEncoderNode));
        // The row shows the combined name, while the bare long name is kept apart as the encoder's
        // own text.
        stringCopy(node->encoderText, e.longName);
    }
}

// Each driver that opens, with the candidates of the source the collector keeps.
template <typename Each>
void forEachDriver(Each each) {
    std::vector<AcmDriverInfo> drivers;
    if (!converterCalls.listDrivers(drivers)) return;
    for (const AcmDriverInfo& d : drivers) {
        void* opened = nullptr;
        if (!converterCalls.openDriver(&opened, d.id)) continue;
        // The handle is valid only during this call. A callback that returns early still gets its
        // driver closed, and nodes must store the driver id, not the handle.
        each(d, opened);
        converterCalls.closeDriver(opened);
    }
}

void addWaveAcmTargets(Groups& groups, const WAVEFORMATEX* source) {
    forEachDriver([&](const AcmDriverInfo& d, void* opened) {
        AcmFormatRecords convertible, suggested;
        converterCalls.enumFormats(opened, source, AcmEnumConvert, collectAcmTarget, &convertible);
        // Naming may remove records, so the empty test has to come after it. A driver left with
        // none gets no row, and no group is created for it.
        nameAcmTargets(convertible, opened, d);
        if (convertible.empty()) return;
        // The first record left decides both the node's tag and its group, even when the driver
        // offers several tags.
        const u32 tag = asFormat(convertible[0].format)->wFormatTag;
        converterCalls.enumFormats(opened, source, AcmEnumSuggest, collectAcmTarget, &suggested);
        nameAcmTargets(suggested, opened, d);
        auto* node = new ConverterFormatNode(groups.get(acmTargetGroup(tag)), FormatAcmNode, (i32)tag, d.longName,
                                             mmText(MmText::ConverterAcmNode));
        node->acmDriver = d.id;
        node->convertible.swap(convertible);
        node->suggested.swap(suggested);
    });
}

// The collector keeps PCM formats only and already prefixes their text, so nameAcmTargets is not
// needed and each node's tag is 1.
void addAcmDecoders(ConverterFormatNode* decoders, const WAVEFORMATEX* source) {
    forEachDriver([&](const AcmDriverInfo& d, void* opened) {
        AcmFormatRecords convertible, suggested;
        converterCalls.enumFormats(opened, source, AcmEnumConvert, collectPcmTarget, &convertible);
        if (convertible.empty()) return;
        converterCalls.enumFormats(opened, source, AcmEnumSuggest, collectPcmTarget, &suggested);
        auto* node = new ConverterFormatNode(decoders, FormatAcmNode, 1, d.longName, mmText(MmText::ConverterAcmNode));
        node->acmDriver = d.id;
        node->convertible.swap(convertible);
        node->suggested.swap(suggested);
    });
}

// Moves a group into the build with its expanded flag.
void take(FormatTreeBuild& out, ConverterFormatNode*& group, bool expanded) {
    if (!group) return;
    group->state = expanded ? 1 : 0;
    out.groups.push_back(group);
    group = nullptr;
}

// The parse through the registry; null (after the error box) when the file cannot be read.
FileStructure* parseSource(const char* path, GWindow* owner) {
    struct Holder : OpenFileHolder {
        using OpenFileHolder::OpenFileHolder;
        void onFileEvent(i32, GFile*) override {}
    };
    // The error handler is declared first because the holder and the file both keep using it. The
    // inner block ends the loan before the holder is detached.
    WindowErrorHandler errors(owner);
    Holder holder(&errors);
    if (!OpenFileRegistry::attach(path, &holder)) return nullptr;
    GFile file(&errors);
    FileStructure* structure = nullptr;
    {
        StreamLoan loan(file, &holder, 0);
        if (loan.lent()) structure = parseSourceStrict(file);
    }
    OpenFileRegistry::detach(&holder);
    return structure;
}
}  // namespace

bool collectFormatGroups(const char* path, FormatTreeBuild& out, GWindow* owner) {
    FileStructure* structure = parseSource(path, owner);
    if (!structure) return false;
    SoundStreamInfo stream = {};
    SoundStreamWalker walker(structure);
    // The structure is released on this path by hand, as on the normal one; each new early return
    // must do the same.
    if (!findFirstSoundStream(walker, stream)) {
        delete structure;
        showMessageBox(&mbError, owner, mmText(MmText::NoSoundStream));
        return false;
    }
    const WAVEFORMATEX* format = stream.format;
    bool known = format && formatName(&out.description, format);
    if (!known) stringClear(out.description);
    Groups groups;
    // The form decides the branch below. For the own format the test short-circuits, so the codec
    // library is not asked about such a file.
    const u32 form = structure->fileKind;
    // The codec library converts only what its parse reads.
    const bool libraryReads = form != ChunkId::Ravo && converterCalls.libraryStreams(path) > 0;
    if (form == ChunkId::Wave) {
        // The own format is offered for 16-bit sources only; an 8-bit wave file gets no such row.
        if (format && format->wBitsPerSample == 16)
            new ConverterFormatNode(groups.get(GroupOwn), FormatOwnNode, OwnFormatTag, "Ravo", nullptr);
        if (libraryReads) addWaveEncoders(groups);
        if (format) addWaveAcmTargets(groups, format);
        // The order of these calls is the order of the groups in the tree, and the flag tells
        // which start expanded. All of them count towards the result.
        take(out, groups.at[GroupOwn], true);
        take(out, groups.at[GroupMp2], false);
        take(out, groups.at[GroupMp3], true);
        take(out, groups.at[GroupOgg], true);
        take(out, groups.at[GroupOther], false);
        take(out, groups.at[GroupPcm], false);
        take(out, groups.at[GroupAdpcm], false);
        out.countedGroups = out.groups.size();
    } else {
        ConverterFormatNode* decoders = new ConverterFormatNode(mmText(MmText::ConverterDecoderGroup));
        ConverterFormatNode* others = nullptr;
        if (form == ChunkId::Ravo) {
            new ConverterFormatNode(decoders, FormatOwnNode, 1, "Ravo", mmText(MmText::ConverterToWave));
        } else {
            std::vector<CodecDecoderInfo> list;
            if (libraryReads) converterCalls.listDecoders(path, list);
            for (const CodecDecoderInfo& d : list) {
                GString name;
                codecEntryName(name, d.shortName, d.longName);
                ConverterFormatNode* group = decoders;
                // Flagged decoders join the main group, the rest a second group made on demand. If
                // the source format had no name, the first flagged decoder supplies the
                // description, and setting known stops later ones from replacing it.
                if (d.flag) {
                    if (!known) {
                        stringCopy(out.description, d.name);
                        known = true;
                    }
                } else {
                    if (!others) others = new ConverterFormatNode(mmText(MmText::ConverterOtherDecoderGroup));
                    group = others;
                }
                auto* node = new ConverterFormatNode(group, FormatPluginNode, 1, name.c_str(),
                                                     mmText(MmText::ConverterDecoderNode));
                stringCopy(node->decoderText, d.longName);
            }
            // Last resort for the description: reached only when neither the format name nor a
            // flagged decoder gave one.
            if (!known && format) {
                std::string text;
                converterCalls.formatText(format, text);
                stringAssignText(out.description, text.c_str());
            }
            // ACM decoders are listed only when the file kind is nonzero and the stream has a
            // format.
            if (form && format) addAcmDecoders(decoders, format);
        }
        if (decoders->hasChildren()) {
            decoders->state = 1;
            out.groups.push_back(decoders);
        } else {
            delete decoders;
        }
        // Counted before the second group is added, so that group never makes the result. With
        // unflagged decoders alone, groups holds one entry, countedGroups is 0 and
        // hasCountedRows() is false, though this function returns true.
        out.countedGroups = out.groups.size();
        take(out, others, false);
    }
    delete structure;
    return true;
}
