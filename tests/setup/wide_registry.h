#pragma once
// The setup tests' registry entries as other programs write them: through the wide calls, with
// names and texts that no code page of the program holds.
#include <windows.h>

#include <string>

// Characters in no code page the program runs in.
extern const std::wstring kOutsideCodePage;

// Creates the key and, given a name (L"": the default value), sets that value.
void setWide(HKEY root, const std::wstring& key, const wchar_t* name = nullptr, DWORD type = REG_SZ,
             const std::string& bytes = std::string());
void deleteWideValue(HKEY root, const std::wstring& key, const std::wstring& name);
bool hasWideKey(HKEY root, const std::wstring& key);
// The bytes of a value, "<none>" when it or its key is missing.
std::string wideValue(HKEY root, const std::wstring& key, const std::wstring& name);
// The bytes of a REG_SZ text with its end.
std::string wideBytes(const std::wstring& text);

// A key that nobody may open while the object lives (an empty access list).
class LockedKey {
public:
    LockedKey(HKEY root, const std::wstring& path);
    ~LockedKey();
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

    bool locked = false;

private:
    HKEY key = nullptr;
};
