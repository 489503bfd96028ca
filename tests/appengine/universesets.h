#pragma once

#include "dmxtypes.h"

#include <initializer_list>

// A full-size universe set holding the given indexes.
inline bitvector setOf(std::initializer_list<int> bits)
{
    bitvector b(kUniverseCount);
    for (int u : bits)
        b.set(u);
    return b;
}
