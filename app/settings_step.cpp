/*
 * Connects three kinds of settings record to one start and stop step. Each constructor stores the
 * record's address and a set of functions that cast it back to its own type, so loading, saving
 * and resetting share the same code. Start loads or resets and then applies the record; stop saves
 * it.
 */
#include "app/settings_step.h"

#include "app/app_settings.h"
#include "core/bag_file.h"
#include "gui/controls/notes.h"
#include "gui/paint/gui_settings.h"
#include "mm/mm_settings.h"

SettingsStep::SettingsStep(GGuiSettings& r, const char* path, const char* section, u32 version)
    : record(&r), path(path), section(section), version(version) {
    // Lambdas without captures convert to plain function pointers. Each cast must name the type
    // whose address this constructor stored.
    readRecord = [](void* p, GBag& bag) { static_cast<GGuiSettings*>(p)->read(bag); };
    writeRecord = [](const void* p, GBag& bag) { static_cast<const GGuiSettings*>(p)->write(bag); };
    resetRecord = [](void* p) { *static_cast<GGuiSettings*>(p) = GGuiSettings(); };
}

SettingsStep::SettingsStep(MultimediaSettings& r, const char* path, const char* section, u32 version)
    : record(&r), path(path), section(section), version(version) {
    readRecord = [](void* p, GBag& bag) { static_cast<MultimediaSettings*>(p)->read(&bag); };
    writeRecord = [](const void* p, GBag& bag) {
        writeMultimediaSettings(&bag, *static_cast<const MultimediaSettings*>(p));
    };
    resetRecord = [](void* p) {
        MultimediaSettings fresh;
        static_cast<MultimediaSettings*>(p)->assign(fresh);
    };
    // The only record with an apply function; the other two leave it null.
    applyRecord = [](const void* p) { applyNoteSchemes(*static_cast<const MultimediaSettings*>(p)); };
}

void applyNoteSchemes(const MultimediaSettings& settings) {
    noteSchemes() = NoteSchemes{settings.show.noteStyle, settings.show.octaveStyle};
}

SettingsStep::SettingsStep(AppSettings& r, const char* path, const char* section, u32 version)
    : record(&r), path(path), section(section), version(version) {
    readRecord = [](void* p, GBag& bag) { readAppSettings(*static_cast<AppSettings*>(p), bag); };
    writeRecord = [](const void* p, GBag& bag) { writeAppSettings(*static_cast<const AppSettings*>(p), bag); };
    resetRecord = [](void* p) { *static_cast<AppSettings*>(p) = AppSettings(); };
}

// Read failures are not shown: a first start has no stores yet.
bool SettingsStep::start(ErrorHandler*, bool reset) {
    // A reset does not touch the store file; the defaults reach it at the next save.
    if (reset) this->reset();
    else load();
    // Runs after a failed load too, so the lower layers match the record. Calling load or reset
    // directly does not apply anything.
    if (applyRecord) applyRecord(record);
    return true;
}

void SettingsStep::stop() { save(); }

bool SettingsStep::load(ErrorHandler* handler) {
    return loadSectionFile(
        path.c_str(), section.c_str(), bagFileTag("OPTS"), version, [&](GBag& bag) { readRecord(record, bag); },
        handler);
}

// Path, section, tag and version must agree with those in load, or the next start could not read
// the store back.
bool SettingsStep::save(ErrorHandler* handler) const {
    return saveSectionFile(
        path.c_str(), section.c_str(), bagFileTag("OPTS"), version, [&](GBag& bag) { writeRecord(record, bag); },
        handler);
}

void SettingsStep::reset() { resetRecord(record); }
