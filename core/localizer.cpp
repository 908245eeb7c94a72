/*
 * Loads the program's texts in a chosen language. loadLanguages reads the XML list through
 * XmlReader into Language objects, lets chooseLanguage pick one, then reads one binary file per
 * module with readLanguageFile. Those files go into stages first, and the slots of the modules
 * change only after all have been read. A slot may point into its module's block, so wherever a
 * block is replaced the slots are changed first and the old block is freed afterwards. A bad list
 * ends in GException, a short binary file in LocalizerException.
 */
#include "core/localizer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/parse.h"
#include "core/paths.h"
#include "core/wide_text.h"

namespace {

// ---- the small XML reader of the language list ----

struct XmlAttribute {
    GString name;
    GString value;
};

struct XmlElement {
    GString name;
    bool closing = false;   // </name>
    bool empty = false;     // <name ... />
    std::vector<XmlAttribute> attributes;

    const char* attribute(const char* attributeName) const {
        for (const XmlAttribute& a : attributes)
            if (stringEquals(a.name, attributeName)) return a.value.c_str();
        return nullptr;
    }
};

// Reads elements one byte at a time; text between elements is passed over, and so are processing
// instructions and comments. Bad entities are reported on the file and thrown as GException.
class XmlReader {
public:
    explicit XmlReader(GFile& file) : file(file) {}

    // The next element; false at the end of the file.
    bool next(XmlElement& element) {
        for (;;) {
            int c = get();
            while (c >= 0 && c != '<') c = get();
            if (c < 0) return false;
            c = get();
            if (c == '?') {
                skipPast("?>");
                continue;
            }
            if (c == '!') {
                if (get() == '-' && get() == '-')
                    skipPast("-->");
                else
                    skipPast(">");
                continue;
            }
            // The caller passes the same element each time, so what the last one left must be
            // cleared.
            element.name = GString("");
            element.closing = element.empty = false;
            element.attributes.clear();
            if (c == '/') {
                element.closing = true;
                c = get();
            }
            while (c >= 0 && !isSpace(c) && c != '>' && c != '/') {
                stringAppendChar(element.name, (char)c);
                c = get();
            }
            return readAttributes(element, c);  // an element cut by the end of the file is dropped
        }
    }

private:
    static bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The next byte as 0 to 255, or -1. Once the end is met every later call gives -1 too, so
    // callers may go on asking after it.
    int get() {
        if (atEnd) return -1;
        int c = getc(file.fp);
        if (c == EOF) atEnd = true;
        return c == EOF ? -1 : c;
    }

    void skipPast(const char* end) {
        size_t n = strlen(end), matched = 0;
        while (matched < n) {
            int c = get();
            if (c < 0) return;
            matched = c == end[matched] ? matched + 1 : (c == end[0] ? 1 : 0);
        }
    }

    // From the character after the name to the element's ">"; false when the file ends first.
    bool readAttributes(XmlElement& element, int c) {
        // On each round c is a character already read but not yet used; every path that continues
        // must leave the next unused one in it.
        for (;;) {
            while (isSpace(c)) c = get();
            if (c < 0) return false;
            if (c == '>') return true;
            if (c == '/') {
                c = get();
                if (c == '>') {
                    element.empty = true;
                    return true;
                }
                continue;
            }
            XmlAttribute attribute;
            attribute.name = GString("");
            while (c >= 0 && !isSpace(c) && c != '=' && c != '>' && c != '/') {
                stringAppendChar(attribute.name, (char)c);
                c = get();
            }
            while (isSpace(c)) c = get();
            if (c != '=') continue;  // a name without a value
            c = get();
            while (isSpace(c)) c = get();
            // Only double quotes open a value. In a=b the loop goes on with "b", reads it as a
            // name without a value and drops both.
            if (c != '"') continue;
            attribute.value = GString("");
            // If the file ends inside the quotes the loop stops with -1, and the next round
            // returns false, so the half-read attribute is not seen.
            for (c = get(); c >= 0 && c != '"'; c = get()) {
                if (c == '&')
                    stringAppendChar(attribute.value, readEntity());
                else
                    stringAppendChar(attribute.value, (char)c);
            }
            element.attributes.push_back(std::move(attribute));
            c = get();
        }
    }

    // The character of "&name;" after its "&".
    char readEntity() {
        GString name("");
        for (int c = get(); c != ';'; c = get()) {
            // A name may reach 511 characters; a stray "&" far from any ";" thus fails here rather
            // than swallowing the file.
            if (c < 0 || name.length >= 511) fail(CoreText::BadEscapeSequence);
            stringAppendChar(name, (char)c);
        }
        static const struct {
            const char* name;
            char c;
        } entities[] = {{"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"amp", '&'}};
        for (const auto& e : entities)
            if (stringEquals(name, e.name)) return e.c;
        fail(CoreText::UnknownEscapeSequence);
    }

    [[noreturn]] void fail(CoreText message) {
        reportFileError(file, coreText(message), nullptr, 0);
        throw GException();
    }

    GFile& file;
    bool atEnd = false;
};

// Reports the message on the list file, then breaks off the loading.
[[noreturn]] void failLoading(GFile& list, CoreText message) {
    reportFileError(list, coreText(message), nullptr, 0);
    throw GException();
}

// Turns the flat run of elements into languages with their files. current stands for the open
// Lang; a File met while it is null belongs to no accepted language and is passed over.
void readLanguages(Localizer& localizer, GFile& list) {
    XmlReader reader(list);
    XmlElement element;
    Language* current = nullptr;  // the language whose File elements are being read
    while (reader.next(element)) {
        if (stringEquals(element.name, "Lang")) {
            // Opening and closing Lang tags both end the language before, so a Lang left without
            // its closing tag does not collect the files of the next.
            current = nullptr;
            if (element.closing) continue;
            const char* name = element.attribute("name");
            const char* show = element.attribute("show");
            // current is null by now, so the File elements of a Lang skipped here are skipped with
            // it.
            if (!name || !show) continue;
            // Owned here until it is appended, so a bad codepage that throws still frees it.
            std::unique_ptr<Language> language(new Language);
            stringAssignText(language->name, name);
            stringAssignText(language->show, show);
            if (const char* codePage = element.attribute("codepage"))
                if (!parseUnsigned(codePage, &language->codePage)) throw GException();
            if (!element.empty) current = language.get();
            appendSlot(localizer.languages, language.release());
        } else if (stringEquals(element.name, "File") && !element.closing && current) {
            const char* module = element.attribute("module");
            const char* bin = element.attribute("bin");
            if (module && bin) appendSlot(current->files, new LanguageFile{GString(module), GString(bin)});
        }
    }
}

// Bytes from the present position to the end, with the position put back; 0 when it cannot be
// told, which makes readLanguageFile treat the file as short.
u32 fileBytesLeft(FILE* f) {
    i64 here = _ftelli64(f);
    if (here < 0 || _fseeki64(f, 0, SEEK_END) != 0) return 0;
    i64 end = _ftelli64(f);
    _fseeki64(f, here, SEEK_SET);
    return end > here ? (u32)std::min<i64>(end - here, 0xFFFFFFFF) : 0;
}

// Throws with the stream still open: whoever catches LocalizerException closes it, as
// loadLanguages does.
void readExactly(FILE* f, void* buffer, u32 n) {
    if (n && fread(buffer, 1, n, f) != n) throw LocalizerException{f};
}

}  // namespace

Language::~Language() {
    for (u32 i = 0; i < files.count; ++i) delete files.at<LanguageFile>(i);
}

// The module table is kept by pointer, not copied, so it must outlive the localizer.
// chooseLanguage starts as the standard choice and may be replaced before loadLanguages.
Localizer::Localizer(TextModule* const* modules, u32 moduleCount, const char* code, ErrorHandler* handler)
    : languageCode(code), modules(modules), moduleCount(moduleCount), handler(handler),
      chooseLanguage(defaultLanguageChoice) {}

Localizer::~Localizer() { clearLanguages(); }

void Localizer::clearLanguages() {
    for (u32 i = 0; i < languages.count; ++i) delete languages.at<Language>(i);
    arrayFree(languages);
    chosen = -1;
}

// Compares the exact bytes, the first match winning. A choice file holding "English" and a line
// break has 8 bytes or more against 7 and finds nothing.
i32 Localizer::findLanguage(const char* name, u32 length) const {
    for (u32 i = 0; i < languages.count; ++i) {
        const GString& candidate = language(i)->name;
        if (candidate.length == length && memcmp(candidate.c_str(), name, length) == 0) return (i32)i;
    }
    return -1;
}

i32 Localizer::findLanguage(const char* name) const { return name ? findLanguage(name, (u32)strlen(name)) : -1; }

GString userLocaleLanguage() {
    char buffer[128];
    GString name;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, buffer, sizeof buffer) > 0) {
        if (char* cut = strchr(buffer, '_')) *cut = 0;
        stringAssignText(name, buffer);
    }
    return name;
}

namespace {
GString& loadedLanguageName() {
    static GString name;
    return name;
}
}  // namespace

const GString& loadedLanguage() { return loadedLanguageName(); }

i32 defaultLanguageChoice(Localizer& localizer) {
    if (localizer.languageCode.length) {
        i32 index = localizer.findLanguage(localizer.languageCode.c_str(), localizer.languageCode.length);
        if (index >= 0) return index;
    }
    GString choicePath(localizer.choicePath);
    expandPathMacros(choicePath);
    GString choice;
    if (readWholeFile(choicePath.c_str(), choice)) {
        i32 index = localizer.findLanguage(choice.c_str(), choice.length);
        if (index >= 0) return index;
    }
    GString locale = userLocaleLanguage();
    if (locale.length) {
        i32 index = localizer.findLanguage(locale.c_str(), locale.length);
        if (index >= 0) return index;
    }
    // Index 0 exists when loadLanguages calls this, because it has refused an empty list before.
    return 0;
}

bool Localizer::loadLanguages() {
    clearLanguages();
    GString path(listPath);
    expandPathMacros(path);
    normalizePath(path);
    GFile list(handler);
    if (!fileOpen(list, path.c_str(), FileMode::Read)) return false;
    readLanguages(*this, list);
    if (!languages.count) failLoading(list, CoreText::NoValidLanguages);
    // Read in full: the list is not held open while the modules load (a path mapping may reuse
    // its file); failures are still reported with its name.
    fileCloseQuietly(list);

    i32 index = chooseLanguage(*this);
    chosen = index >= 0 && (u32)index < languages.count ? index : 0;
    const Language& lang = *language((u32)chosen);

    // Every module is read into a stage of its own first; the slots and the code page change only
    // once all have been read, so a failure leaves the program with the texts it held.
    struct Stage {
        std::vector<const char*> slots;
        TextModule module{};
        ~Stage() { delete[] module.block; }
    };
    // Sized once and never grown: a copied Stage would free the same block twice.
    std::vector<Stage> stages(moduleCount);
    GString folder(path);
    pathRemoveLastComponent(folder);
    for (u32 m = 0; m < moduleCount; ++m) {
        const TextModule& module = *modules[m];
        const LanguageFile* found = nullptr;
        // The search does not stop at the first match, so that a module listed twice is refused
        // instead of one entry winning unnoticed.
        for (u32 i = 0; i < lang.files.count; ++i) {
            const LanguageFile* file = lang.files.at<LanguageFile>(i);
            if (!stringEquals(file->module, module.name)) continue;
            if (found) failLoading(list, CoreText::DuplicateModule);
            found = file;
        }
        if (!found) failLoading(list, CoreText::ModuleNotLocalized);
        GString binPath;
        stringConstruct(binPath, folder.c_str(), '\\', found->bin.c_str());
        if (mapPath) mapPath(*this, binPath);
        Stage& stage = stages[m];
        stage.slots.assign(module.slots, module.slots + module.count);
        // The stage's block starts null, so readLanguageFile has nothing old to delete and the
        // block the program is using stays untouched.
        stage.module = TextModule{module.name, stage.slots.data(), module.defaults, module.count, nullptr};
        bool loaded;
        try {
            loaded = readLanguageFile(stage.module, binPath.c_str());
        } catch (const LocalizerException& e) {
            // The reader threw with the file open; the short file then counts as a failed load.
            if (e.stream) fclose(e.stream);
            loaded = false;
        }
        if (!loaded) failLoading(list, CoreText::LocalizationFailed);
    }

    setProcessCodePage(lang.codePage);
    loadedLanguageName() = lang.name;
    for (u32 m = 0; m < moduleCount; ++m) {
        TextModule& module = *modules[m];
        Stage& stage = stages[m];
        // Slots move to the new texts before the old block goes, so none is left pointing into
        // freed memory.
        std::copy(stage.slots.begin(), stage.slots.end(), module.slots);
        delete[] module.block;
        module.block = stage.module.block;
        stage.module.block = nullptr;
    }
    return true;
}

bool Localizer::storeLanguageChoice(u32 index) {
    if (index >= languages.count) return false;
    GString path(choicePath);
    expandPathMacros(path);
    GString folder(path);
    if (pathRemoveLastComponent(folder) && !pathIsDirectory(folder.c_str())) createDirectory(folder.c_str(), handler);
    const GString& name = language(index)->name;
    // A fresh CachedFile remembers no content, so a non-empty name is written without comparing it
    // with what the disk holds.
    CachedFile file(path.c_str(), handler);
    return writeFileIfChanged(file, name.c_str(), name.length);
}

bool readLanguageFile(TextModule& module, const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    u32 count = 0, size = 0;
    readExactly(f, &count, 4);
    std::unique_ptr<u32[]> offsets;
    std::unique_ptr<char[]> block;
    // Checked before anything is allocated: a count of 70 for a module of 50 slots is refused
    // after four bytes.
    bool valid = count <= module.count;
    // With no texts the rest of the file is not read; all slots become empty and the block null.
    if (count && valid) {
        readExactly(f, &size, 4);
        // A block larger than the file is a short file; nothing that size is allocated.
        if ((u64)count * 4 + size > fileBytesLeft(f)) throw LocalizerException{f};
        offsets.reset(new u32[count]);
        readExactly(f, offsets.get(), count * 4);
        block.reset(new char[size ? size : 1]);
        readExactly(f, block.get(), size);
        // The final NUL ends whatever text an offset below size starts. For the six bytes of "ab"
        // and "cd" with their NULs, offsets 0 and 3 are accepted and 6 is refused.
        valid = size > 0 && block[size - 1] == 0;
        for (u32 i = 0; valid && i < count; ++i) valid = offsets[i] < size;
    }
    fclose(f);
    if (!valid) return false;
    // From here nothing can fail. With 3 texts for 5 slots, slots 3 and 4 get the empty literal,
    // which lives outside the block.
    for (u32 i = 0; i < module.count; ++i) module.slots[i] = i < count ? block.get() + offsets[i] : "";
    delete[] module.block;
    module.block = block.release();
    return true;
}

void restoreDefaultTexts(TextModule& module) {
    // The slots leave the block before it is freed, for they may point into it.
    for (u32 i = 0; i < module.count; ++i) module.slots[i] = module.defaults[i];
    delete[] module.block;
    module.block = nullptr;
}
