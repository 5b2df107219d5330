// Small helpers for the renderer's resource lists, whose values are object pointers.
#pragma once

#include <cstdint>

#include "core/PointerList.h"

namespace resource_list {

template <class T> uintptr_t Key(T* p) { return reinterpret_cast<uintptr_t>(p); }

template <class T> T* Value(uintptr_t v) { return reinterpret_cast<T*>(v); }

// Whether the list holds key; when it does, the list's cursor stands on it.
inline bool FindNode(CPointerList& list, uintptr_t key)
{
    for (uintptr_t v = list.GetFirst(); v != 0; v = list.GetNext())
        if (v == key)
            return true;
    return false;
}

} // namespace resource_list
