// GUI pins: a typed copy of one host value with its id, its owner and an optional change
// callback. The host writes them through storeRaw; the module through assign, which sends the
// new value to the host only when it differs and never runs the callback.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "GuiPinOwner.h"
#include "api/Types.h"

// Change callbacks, owned by their pin.
class IGuiPinCallbackImpl {
public:
    virtual ~IGuiPinCallbackImpl() = default;
    virtual void invoke(int32_t voice) = 0;
};

// Calls a member function of the module that takes no argument; the voice is not passed.
template <class Module, class Result>
class IGuiPinCallback : public IGuiPinCallbackImpl {
public:
    using Function = Result (Module::*)();
    IGuiPinCallback(Module* module, Function call) : object(module), function(call) {}
    void invoke(int32_t) override { (object->*function)(); }

private:
    Module* object;
    Function function;
};

// Calls a member function of the module with the announced voice.
template <class Module, class Result>
class IGuiPinCallbackIndexed : public IGuiPinCallbackImpl {
public:
    using Function = Result (Module::*)(int32_t);
    IGuiPinCallbackIndexed(Module* module, Function call) : object(module), function(call) {}
    void invoke(int32_t voice) override { (object->*function)(voice); }

private:
    Module* object;
    Function function;
};

class MpGuiPinBase {
public:
    MpGuiPinBase() = default;
    MpGuiPinBase(const MpGuiPinBase&) = delete;
    MpGuiPinBase& operator=(const MpGuiPinBase&) = delete;
    virtual ~MpGuiPinBase() { delete callback; }

    // The host's bytes for this pin (size bytes at data, data not null when size > 0).
    // Returns false only for bytes equal to the stored value at its own size (1 for a bool, 4 for
    // an int or float, twice the length for a text). Any other size returns true, even one it does
    // not read, which keeps the value (below 0, or 0 for a bool): only a whole comparison can show
    // the value unchanged, so any other write counts as a change (storePinValueAndInvoke then runs
    // the callback).
    // May throw std::bad_alloc (text pins), leaving the value as it was; GuiPinOwner catches it.
    virtual bool storeRaw(int32_t voice, int32_t size, const void* data) = 0;
    // kv::PinType of the value.
    virtual int32_t typeCode() const = 0;

    // Stores owner, id and callback (taking ownership of it) and enters the pin in the owner's
    // map unless another pin already holds the id.
    void bind(GuiPinOwner* pinOwner, int32_t pinId, IGuiPinCallbackImpl* pinCallback);
    void invokeCallback(int32_t voice)
    {
        if (callback)
            callback->invoke(voice);
    }

    int32_t id = -1;
    GuiPinOwner* owner = nullptr;
    IGuiPinCallbackImpl* callback = nullptr;
};

namespace guipin {

// Values as the pin keeps them: a bool as the byte the host sent, never a C++ bool.
template <class T> struct Stored { using type = T; };
template <> struct Stored<bool> { using type = uint8_t; };

template <class T> constexpr int32_t typeCodeOf();
template <> constexpr int32_t typeCodeOf<int32_t>() { return kv::pinTypeInt; }
template <> constexpr int32_t typeCodeOf<float>() { return kv::pinTypeFloat; }
template <> constexpr int32_t typeCodeOf<bool>() { return kv::pinTypeBool; }
template <> constexpr int32_t typeCodeOf<std::u16string>() { return kv::pinTypeWideText; }

} // namespace guipin

// A pin over int32, float, bool or (through StringGuiPin) UTF-16 text.
template <class T>
class MpGuiPin : public MpGuiPinBase {
    static_assert(std::is_same<T, int32_t>::value || std::is_same<T, float>::value || std::is_same<T, bool>::value ||
                      std::is_same<T, std::u16string>::value,
                  "int32, float, bool or UTF-16 text");

public:
    using Stored = typename guipin::Stored<T>::type;

    int32_t typeCode() const override { return guipin::typeCodeOf<T>(); }

    // The value as it is sent: its byte count and the address of its bytes.
    virtual int32_t byteSize() const
    {
        if constexpr (std::is_same<T, std::u16string>::value)
            return static_cast<int32_t>(stored.size() * 2);
        else
            return static_cast<int32_t>(sizeof(Stored));
    }
    virtual const void* rawData() const
    {
        if constexpr (std::is_same<T, std::u16string>::value)
            return stored.data();
        else
            return &stored;
    }

    bool storeRaw(int32_t voice, int32_t size, const void* data) override;

    // Sends the current value to the host with voice 0.
    void publish()
    {
        if (owner)
            owner->writePinToHost(id, byteSize(), rawData(), 0);
    }

    // The module's new value: stored and sent only when it differs (ints as integers, bools
    // as stored bytes, floats as numbers: a NaN is never taken, and a stored NaN is replaced by
    // any number). Returns the value after the call. The callback does not run.
    template <class U = T, class = std::enable_if_t<!std::is_same<U, std::u16string>::value>>
    T assign(T newValue)
    {
        const Stored next = static_cast<Stored>(newValue);
        bool changed;
        if constexpr (std::is_same<T, float>::value)
            changed = !std::isnan(next) && (std::isnan(stored) || next != stored);
        else
            changed = next != stored;
        if (changed) {
            stored = next;
            publish();
        }
        return value();
    }

    // The value; for a bool pin, true for any non-zero stored byte.
    T value() const
    {
        if constexpr (std::is_same<T, bool>::value)
            return stored != 0;
        else
            return stored;
    }
    // The value exactly as stored (a bool pin's byte).
    const Stored& storedValue() const { return stored; }

protected:
    Stored stored{};
};

template <class T>
bool MpGuiPin<T>::storeRaw(int32_t, int32_t size, const void* data)
{
    if (size < 0 || (size > 0 && !data))
        return true; // nothing is read; the value stays
    const auto* bytes = static_cast<const uint8_t*>(data);
    if constexpr (std::is_same<T, std::u16string>::value) {
        const size_t units = static_cast<size_t>(size) / 2;
        if (units == stored.size() && (units == 0 || std::memcmp(bytes, stored.data(), units * 2) == 0))
            return false;
        std::u16string next(units, u'\0'); // built aside, so a failed allocation keeps the old text
        if (units)
            std::memcpy(&next[0], bytes, units * 2);
        stored.swap(next);
        return true;
    } else if constexpr (std::is_same<T, bool>::value) {
        if (size == 1) {
            if (bytes[0] == stored)
                return false;
            stored = bytes[0];
        } else if (size == 4) {
            int32_t whole;
            std::memcpy(&whole, bytes, 4);
            stored = whole != 0 ? 1 : 0;
        } else if (size > 0) {
            stored = bytes[0];
        }
        return true;
    } else {
        if (size >= 4) {
            if (size == 4 && std::memcmp(bytes, &stored, 4) == 0)
                return false;
            std::memcpy(&stored, bytes, 4);
        } else if (size > 0) {
            std::memcpy(&stored, bytes, static_cast<size_t>(size));
        }
        return true;
    }
}

// A UTF-16 text pin.
class StringGuiPin : public MpGuiPin<std::u16string> {
public:
    // Stores and sends the text unless it equals the stored one. May throw std::bad_alloc,
    // leaving the old text.
    void assign(const std::u16string& text);
    // Decodes UTF-8 (malformed sequences become U+FFFD) and assigns the result.
    void assignUtf8(const std::string& text);
    // The text as valid UTF-8: surrogate pairs become one four-byte sequence, a lone
    // surrogate U+FFFD.
    std::string toUtf8() const;
};
