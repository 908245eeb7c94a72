/*
 * Binds a library's entry points at run time into one static record, which the other functions
 * read and whose module field tells whether a library is loaded. Until loading succeeds,
 * codecParsedStreams answers 0. Unloading empties the record, so an entry point copied out of it
 * earlier must not be called afterwards.
 */
#include "mm/codec_plugin.h"

#include <windows.h>

#include "core/paths.h"

namespace {
CodecPluginApi g_api;

template <typename T>
bool resolve(HMODULE module, const char* name, T& out) {
    out = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return out != nullptr;
}
}  // namespace

const CodecPluginApi& codecPlugin() { return g_api; }

bool loadCodecPlugin(const char* folder) {
    if (g_api.module) return true;
    GString path(folder ? folder : programFolder().c_str());
    pathJoin(path, "darodeza.dll");
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    // Filled locally first, so that a library lacking one entry point leaves the shared record
    // empty.
    CodecPluginApi api;
    api.module = module;
    bool all = resolve(module, "ffmpeg_init", api.init) && resolve(module, "ffmpeg_convert", api.convert) &&
               resolve(module, "ffmpeg_parseFile", api.parseFile) &&
               resolve(module, "ffmpeg_findBestConversion", api.findBestConversion) &&
               resolve(module, "ffmpeg_enumerateDecoders", api.enumerateDecoders) &&
               resolve(module, "ffmpeg_enumerateEncoders", api.enumerateEncoders);
    if (!all) {
        FreeLibrary(module);
        return false;
    }
    g_api = api;
    g_api.init();
    return true;
}

void unloadCodecPlugin() {
    if (!g_api.module) return;
    FreeLibrary(static_cast<HMODULE>(g_api.module));
    g_api = CodecPluginApi();
}

i32 codecParsedStreams(const char* path) {
    if (!g_api.parseFile || !path) return 0;
    const CodecStreamEntry* entries = nullptr;
    const i32 n = g_api.parseFile(path, &entries);
    // A positive count without an array is taken as nothing found.
    return entries && n > 0 ? n : 0;
}
