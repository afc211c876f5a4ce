#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// A kernel object's handle (a file, an event), closed with CloseHandle.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using KernelHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;
