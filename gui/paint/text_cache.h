#pragma once
// TextCache: results of drawing a text in a font, kept per font, text and a few numbers. Two
// generations: the older is dropped when the newer fills, so the texts in use stay and memory
// stays bounded. Its owner (a function's static) keeps it for the process.
#include <windows.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/types.h"

struct TextKey {
    LOGFONTW font;
    i32 numbers[4];
    std::wstring text;

    // Fills the key in place, so that a look-up of a kept key allocates nothing.
    void set(HGDIOBJ fontObject, const wchar_t* chars, i32 length, i32 a, i32 b = 0, i32 c = 0, i32 d = 0) {
        memset(&font, 0, sizeof font);
        GetObjectW(fontObject, sizeof font, &font);
        numbers[0] = a;
        numbers[1] = b;
        numbers[2] = c;
        numbers[3] = d;
        text.assign(chars, (size_t)length);
    }
    bool operator==(const TextKey& other) const {
        return memcmp(numbers, other.numbers, sizeof numbers) == 0 && text == other.text &&
               memcmp(&font, &other.font, sizeof font) == 0;
    }
};

struct TextKeyHash {
    size_t operator()(const TextKey& key) const {
        u32 h = 2166136261u;
        auto mix = [&h](u32 word) { h = (h ^ word) * 16777619u; };
        const u8* font = reinterpret_cast<const u8*>(&key.font);
        for (size_t i = 0; i + 4 <= sizeof key.font; i += 4) {
            u32 word;
            memcpy(&word, font + i, 4);
            mix(word);
        }
        for (i32 n : key.numbers) mix((u32)n);
        for (wchar_t c : key.text) mix((u32)c);
        return h;
    }
};

template <class Value>
class TextCache {
public:
    static constexpr size_t kGeneration = 512;

    // The value kept for the key, null when there is none; one found in the older generation moves
    // to the newer (its node taken out first, so that a turn of the generations cannot free it).
    // The pointer holds until the next find or add.
    const Value* find(const TextKey& key) {
        auto found = recent.find(key);
        if (found != recent.end()) return &found->second;
        auto node = older.extract(key);
        if (node.empty()) return nullptr;
        turnWhenFull();
        return &recent.insert(std::move(node)).position->second;
    }
    const Value& add(const TextKey& key, const Value& value) {
        turnWhenFull();
        return recent.emplace(key, value).first->second;
    }

private:
    void turnWhenFull() {
        if (recent.size() < kGeneration) return;
        older = std::move(recent);
        recent.clear();
    }

    std::unordered_map<TextKey, Value, TextKeyHash> recent, older;
};
