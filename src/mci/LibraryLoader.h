// Libraries that only some elements need (SMB, MIDI, CD) are opened on their first use rather
// than linked: each costs every start of the player loading time and memory. An Api is a struct
// of function pointers, declared from an X-macro list of the library's function names.
#pragma once

#include <dlfcn.h>

#include <string>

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

// Inside an Api struct: the pointer member NAME, typed as the library's function of that name.
#define VURO_API_POINTER(name) decltype(&::name) name = nullptr;

// The Api of library `soname` (see loadLibraryApi), each member NAME of the X-macro list LIST
// resolved from the library's symbol `prefix` NAME ("smbc_" for libsmbclient, "" where the
// members bear the symbols' own names).
#define VURO_LIBRARY_API(Api, soname, prefix, LIST)                  \
    ::mci::loadLibraryApi<Api>(soname, [](void* library, Api& api) { \
        const std::string symbolPrefix = prefix;                     \
        bool complete = true;                                        \
        LIST(VURO_RESOLVE_API_MEMBER)                                \
        return complete;                                             \
    })
#define VURO_RESOLVE_API_MEMBER(name) \
    complete = ::mci::resolveSymbol(library, (symbolPrefix + #name).c_str(), api.name) && complete;
