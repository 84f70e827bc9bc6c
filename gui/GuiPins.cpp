/*
 * Binds GUI pins to their owner and gives text pins assignment that skips unchanged text, plus
 * UTF-8 conversion both ways.
 */
#include "GuiPins.h"

#include "TextConversion.h"

void MpGuiPinBase::bind(GuiPinOwner* pinOwner, int32_t pinId, IGuiPinCallbackImpl* pinCallback)
{
    // Deleting only a different callback keeps a rebind with the same callback object from freeing
    // the one it keeps.
    if (callback != pinCallback)
        delete callback;
    owner = pinOwner;
    id = pinId;
    callback = pinCallback;
    if (owner)
        owner->addPin(pinId, this);
}

void StringGuiPin::assign(const std::u16string& text)
{
    // Equal text returns here, so nothing is sent to the host.
    if (text == stored)
        return;
    stored = text;
    publish();
}

void StringGuiPin::assignUtf8(const std::string& text) { assign(utf8ToUtf16(text)); }

std::string StringGuiPin::toUtf8() const { return utf16ToUtf8(stored); }
