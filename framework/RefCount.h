// The reference count of every counted object (audio objects and both GUI bases), under one
// rule: the count is a plain int32 that starts at 1 and moves in 32-bit two's complement, so a
// host that adds references past the largest value wraps it rather than overflowing it.
#pragma once

#include <cstdint>

// count + 1; returns the new count.
inline int32_t addReference(int32_t& count)
{
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
    return count;
}

// count - 1; the release that reaches 0 destroys object (through its virtual destructor) and
// returns 0, any other returns the new count.
template <class Object>
int32_t releaseReference(int32_t& count, Object* object)
{
    count = static_cast<int32_t>(static_cast<uint32_t>(count) - 1u);
    if (count != 0)
        return count;
    delete object;
    return 0;
}
