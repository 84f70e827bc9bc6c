// Base of the GUI objects without a view: the GUI base plus the reference count.
#pragma once

#include "MpGuiBase2.h"

class KvGuiInvisibleBase : public MpGuiBase2 {
public:
    int32_t addRef() override
    {
        refCount = static_cast<int32_t>(static_cast<uint32_t>(refCount) + 1u);
        return refCount;
    }
    // Destroys the whole object when the count reaches 0, and returns 0 then.
    int32_t release() override
    {
        refCount = static_cast<int32_t>(static_cast<uint32_t>(refCount) - 1u);
        if (refCount == 0) {
            delete static_cast<GuiPinOwner*>(this);
            return 0;
        }
        return refCount;
    }

    // Sets a text pin from a literal; false when there was no memory for the text (the old one
    // stays), so that opening can still send the rest.
    static bool assignText(StringGuiPin& pin, const char16_t* text) noexcept
    {
        try {
            pin.assign(text);
            return true;
        } catch (...) {
            return false;
        }
    }

    int32_t refCount = 1;
};
