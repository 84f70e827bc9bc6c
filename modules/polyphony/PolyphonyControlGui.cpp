// GUI side of the polyphony control: maps one of four voice modes onto the host's
// voice-allocation bit field and sends the control's fixed values.
#include "KvGuiInvisibleBase.h"
#include "framework/Factory.h"

namespace {

// Bits of the host's voice-allocation field that this control writes.
constexpr int32_t lowBitsMask = 0xFF;           // bits 0-1 the low-bits choice, 2-7 cleared
constexpr int32_t bits8and9 = 0x300;            // set when the control opens
constexpr int32_t bit16 = 0x10000;              // cleared when the control opens
constexpr int32_t bit18 = 0x40000;              // cleared when the control opens
constexpr int32_t bit19 = 0x80000;              // set when the control opens
constexpr int32_t modeBitsMask = 0x3800;        // bits 11-13
constexpr int32_t modeBitsMono = 0x3800;        // 11, 12 and 13
constexpr int32_t modeBitsOthers = 0x2800;      // 11 and 13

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
        int32_t result = gmpi::MP_OK;
        try {
            voiceModeList.assign(u"Mono, Unison, Chord, Poly");
        } catch (...) {
            result = gmpi::MP_FAIL; // no memory for the list: the values and flags still go out
        }
        fixedIntA.assign(8);
        fixedIntB.assign(0);
        fixedFloatA.assign(-1.0f);
        fixedFloatB.assign(0.0f);
        polyphonyFlags.assign(polyphonyFlags.value() | bits8and9);
        polyphonyFlags.assign(polyphonyFlags.value() & ~bit16);
        polyphonyFlags.assign(polyphonyFlags.value() & ~bit18);
        polyphonyFlags.assign(polyphonyFlags.value() | bit19);
        opened = true;
        voiceMode.assign(modeMirror.value());
        applyVoiceMode();
        return result == gmpi::MP_OK ? MpGuiBase2::onOpen() : result;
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
        polyphonyFlags.assign((lowBits & 3) | (polyphonyFlags.value() & ~lowBitsMask));
        polyphonyFlags.assign((monoMode ? modeBitsMono : modeBitsOthers) | (polyphonyFlags.value() & ~modeBitsMask));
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

const int32_t registered[] = {
    registerWithFactory(gmpi::kindGui, u"Velna-Polyphony Control", &MpGuiBase2::createInstanceOf<PolyphonyControlGui>),
};

} // namespace
