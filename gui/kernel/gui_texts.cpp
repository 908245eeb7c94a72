/*
 * Expands the one text list twice, into the live texts and the English defaults, and joins both in
 * the module record; language texts start empty.
 */
#include "gui/kernel/gui_texts.h"

static const char* const kxguiDefaults[] = {
#define TEXT_SLOT(id, english) english,
#define LANGUAGE_TEXT(id, english) "",
#include "gui/kernel/kxgui.texts"
#undef LANGUAGE_TEXT
#undef TEXT_SLOT
};

const char* kxguiTexts[] = {
#define TEXT_SLOT(id, english) english,
#define LANGUAGE_TEXT(id, english) "",
#include "gui/kernel/kxgui.texts"
#undef LANGUAGE_TEXT
#undef TEXT_SLOT
};

TextModule kxguiModule = {"kxgui", kxguiTexts, kxguiDefaults, (u32)GuiText::Count, nullptr};
