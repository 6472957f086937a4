// Libraries that only some elements need (SMB, MIDI, CD) are opened on their first use rather
// than linked: each costs every start of the player loading time and memory. An Api is a struct
// of function pointers; fill() resolves each with resolveSymbol().
#pragma once

#include <dlfcn.h>

namespace mci {

// Points `into` at the library's `name`; false when the library has no such symbol.
template <class Function>
bool resolveSymbol(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(dlsym(library, name));
    return into != nullptr;
}

// The Api of library `soname`, loaded on the first call and kept; null when the library or any
// of its functions is missing. Any thread.
template <class Api>
const Api* loadLibraryApi(const char* soname, bool (*fill)(void* library, Api& api)) {
    static const Api* const api = [&]() -> const Api* {
        void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Api loaded;
        return fill(library, loaded) ? &loaded : nullptr;
    }();
    return api;
}

}  // namespace mci
