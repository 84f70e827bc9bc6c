// GUI side of the polyphony control: maps one of four voice modes onto the host's
// voice-allocation bit field and sends the control's fixed values.
#pragma once

#include "PolyphonyFlags.h"
#include "gui/KvGuiInvisibleBase.h"

namespace polyphony {

class PolyphonyControlGui : public KvGuiInvisibleBase {
public:
    PolyphonyControlGui()
    {
        registerPin(modeMirror, &PolyphonyControlGui::syncVoiceModeFromMirror);
        registerPin(voiceMode, &PolyphonyControlGui::applyVoiceMode);
        registerPin(voiceModeList);
        registerPin(fixedIntA);
        registerPin(fixedIntB);
        registerPin(polyphonyFlags);
        registerPin(fixedFloatA);
        registerPin(fixedFloatB);
    }

    int32_t onOpen() override
    {
        // Without memory for the list the values and flags still go out.
        const bool listSent = assignText(voiceModeList, u"Mono, Unison, Chord, Poly");
        fixedIntA.assign(8);
        fixedIntB.assign(0);
        fixedFloatA.assign(-1.0f);
        fixedFloatB.assign(0.0f);
        // Bits 8, 9 and 19 on, 16 and 18 off: four writes, each sent when it changes the field.
        polyphonyFlags.assign(polyflags::withBits8to9(polyphonyFlags.value(), 3));
        polyphonyFlags.assign(polyflags::withBit(polyphonyFlags.value(), polyflags::bit16, 0));
        polyphonyFlags.assign(polyflags::withBit(polyphonyFlags.value(), polyflags::bit18, 0));
        polyphonyFlags.assign(polyflags::withBit(polyphonyFlags.value(), polyflags::bit19, 1));
        opened = true;
        voiceMode.assign(modeMirror.value());
        applyVoiceMode();
        return listSent ? MpGuiBase2::onOpen() : kv::MP_FAIL;
    }

    void syncVoiceModeFromMirror()
    {
        if (!opened)
            return;
        voiceMode.assign(modeMirror.value());
        applyVoiceMode();
    }

    void applyVoiceMode()
    {
        if (!opened)
            return;
        switch (voiceMode.value()) {
        case 0: monoMode = true; lowBits = 0; break;   // Mono
        case 1: monoMode = false; lowBits = 0; break;  // Unison
        case 2: monoMode = false; lowBits = 0; break;  // Chord
        case 3: monoMode = false; lowBits = 2; break;  // Poly
        default: break;                                // keeps the previous mode's bits
        }
        // Bits 11 and 13 always, bit 12 for Mono only.
        polyphonyFlags.assign(polyflags::withLowBits(polyphonyFlags.value(), lowBits));
        polyphonyFlags.assign(polyflags::withModeBits(polyphonyFlags.value(), monoMode, true));
        modeMirror.assign(voiceMode.value());
    }

    MpGuiPin<int32_t> modeMirror;
    MpGuiPin<int32_t> voiceMode;
    StringGuiPin voiceModeList;
    MpGuiPin<int32_t> fixedIntA;
    MpGuiPin<int32_t> fixedIntB;
    MpGuiPin<int32_t> polyphonyFlags;
    MpGuiPin<float> fixedFloatA;
    MpGuiPin<float> fixedFloatB;

    int32_t lowBits = 0;
    bool monoMode = true;
    bool opened = false;
};

} // namespace polyphony
