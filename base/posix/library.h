#pragma once

// What a program takes from a shared library it loads only when it needs it
// (dlopen): its functions and data, by name.

#include <dlfcn.h>

// Sets `to` to the symbol `name` of the loaded library `lib`; false when it
// has none.
template <typename T>
bool TakeSymbol(void* lib, const char* name, T& to)
{
    to = reinterpret_cast<T>(::dlsym(lib, name));
    return to != nullptr;
}
