/*
 * Finds the sounds in a parsed file and lets one be chosen. The layout's streams come first; only
 * when there are none is the block tree searched for WAVE forms. Each find becomes a candidate
 * with a borrowed block pointer, its parts, data offset and name, so the tree must outlive the
 * list. Durations are filled in by a separate pass that needs the open file, which has to run
 * before the chooser if its descriptions are to include them.
 */
#include "editor/sound_blocks.h"

#include "app/program_texts.h"
#include "gui/controls/multi_label.h"
#include "gui/dialogs/select_dialog.h"
#include "mm/ravo_file.h"
#include "mm/riff_block.h"
#include "mm/sound_description.h"
#include "mm/sound_file.h"

namespace {

// Takes the first Name text found in an Info list directly under the form; an Info list without
// one does not end the search. When nothing matches, name is left as it was.
void nameOf(BlockBase* form, GString& name) {
    for (u32 i = 0; i < form->childCount(); ++i) {
        auto* list = dynamic_cast<RiffListBlock*>(form->child(i));
        if (!list || list->formType != ChunkId::Info) continue;
        for (u32 j = 0; j < list->childCount(); ++j) {
            auto* text = dynamic_cast<RiffTextBlock*>(list->child(j));
            if (text && text->id == ChunkId::Name && text->text) {
                stringAssignText(name, text->text);
                return;
            }
        }
    }
}

void addCandidate(BlockBase* form, std::vector<SoundCandidate>& out) {
    out.emplace_back();
    // The reference lasts only until out grows again, so a candidate is filled completely before
    // the next is added.
    SoundCandidate& c = out.back();
    c.form = form;
    findSoundParts(form, &c.parts, &c.dataOffset);
    nameOf(form, c.name);
}

// Depth-first, which keeps file order. A WAVE form is taken whole and not searched further, so a
// form nested inside it gives no second candidate.
void walk(BlockBase* block, std::vector<SoundCandidate>& out) {
    for (u32 i = 0; i < block->childCount(); ++i) {
        auto* list = dynamic_cast<RiffListBlock*>(block->child(i));
        if (!list || list->formType == ChunkId::Info) continue;
        if (list->isWaveForm()) addCandidate(list, out);
        else walk(list, out);
    }
}

class CandidatePreview : public GSelectPreview {
public:
    explicit CandidatePreview(std::vector<SoundCandidate>& candidates) : candidates(candidates) {}
    void preview(GMultiLabel* label, i32 index) override {
        if (index < 0 || index >= (i32)candidates.size()) return;
        const SoundCandidate& c = candidates[index];
        GString text;
        describeSound(text, c.name.c_str(), c.parts.dataSize, c.parts.format, &c.duration);
        label->setText(text.c_str());
    }
    std::vector<SoundCandidate>& candidates;
};

}  // namespace

void collectSoundCandidates(const SoundFileLayout& layout, std::vector<SoundCandidate>& out) {
    for (const SoundStreamInfo& stream : layout.streams) {
        out.emplace_back();
        SoundCandidate& c = out.back();
        c.form = stream.topBlock;
        c.name = stream.title;
        findStreamParts(stream, &c.parts, &c.dataOffset);
    }
    BlockBase* root = layout.root;
    if (!out.empty() || !root) return;
    auto* list = dynamic_cast<RiffListBlock*>(root);
    // The root is tested here because walk looks only at children and would miss a root that is
    // itself the sound.
    if (dynamic_cast<RavoFormBlock*>(root) || (list && list->isWaveForm())) {
        addCandidate(root, out);
        return;
    }
    walk(root, out);
    if (out.empty()) addCandidate(root, out);
}

void readCandidateDurations(GFile& file, std::vector<SoundCandidate>& candidates) {
    for (SoundCandidate& c : candidates)
        if (c.parts.dataFound && hasStreamDuration(c.parts.format))
            readStreamDuration(file, c.parts.format, c.dataOffset, c.parts.dataSize, &c.duration);
}

bool acceptSoundCandidate(const SoundCandidate& candidate, GWindow* owner, const char* fileName) {
    return validateSoundBlock(&candidate.parts, owner, fileName);
}

// A format that was found but has no block pointer passes; with a pointer, checkFormatBlock must
// return zero.
bool soundCandidateComplete(const SoundCandidate& candidate) {
    const SoundFileParts& parts = candidate.parts;
    return parts.dataFound && parts.formatFound && parts.rootFound &&
           (!parts.format || !checkFormatBlock(parts.format, parts.dataSize));
}

i32 firstCompleteCandidate(const std::vector<SoundCandidate>& candidates) {
    for (size_t i = 0; i < candidates.size(); ++i)
        if (soundCandidateComplete(candidates[i])) return (i32)i;
    return -1;
}

i32 chooseSoundBlock(std::vector<SoundCandidate>& candidates, GWindow* owner, i32 initial) {
    if (candidates.empty()) return -1;
    // Both vectors get their full size first: items holds pointers into the strings of names,
    // which must not move while the dialog runs.
    std::vector<GString> names(candidates.size());
    std::vector<const char*> items(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        stringAssignText(names[i], candidates[i].name.empty() ? ravoText(RavoText::EditorBlockUnnamed)
                                                          : candidates[i].name.c_str());
        items[i] = names[i].c_str();
    }
    CandidatePreview preview(candidates);
    i32 chosen = initial;
    for (;;) {
        i32 out = -1;
        if (!GSelectDialog::run(chosen, owner, ravoText(RavoText::EditorBlockTitle),
                                ravoText(RavoText::EditorBlockPrompt), items.data(), (i32)items.size(), &out,
                                &preview) ||
            out < 0)
            return -1;
        if (acceptSoundCandidate(candidates[out], owner)) return out;
        // The next round opens on the refused entry: after a refused 2 the list starts at 2, not
        // at initial.
        chosen = out;
    }
}
