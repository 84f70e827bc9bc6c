// GUI side of the extended polyphony control: mode presets, one pin per field of the host's
// voice-allocation bit field (written into it and read back out of it), and mirrored pin pairs.
#pragma once

#include <cstdint>

#include "PolyphonyFlags.h"
#include "gui/KvGuiInvisibleBase.h"

namespace polyphony {

// A float choice to its list index: (value + 0.5) in float, truncated toward zero. A sum that is
// not a number or lies outside the int32 range gives INT32_MIN, as the processor's conversion does.
inline int32_t selectorFromFloat(float value)
{
    const float sum = value + 0.5f;
    if (!(sum >= -2147483648.0f && sum < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// Mode presets: Mono Retrig, Mono Glide, Poly, Unison.
struct ModePreset {
    bool modeBit12;
    bool modeBit13;
    int32_t lowBits;
};
constexpr ModePreset modePresets[] = {{true, true, 1}, {true, false, 0}, {false, true, 1}, {false, true, 1}};
constexpr int32_t modePresetCount = static_cast<int32_t>(sizeof(modePresets) / sizeof(modePresets[0]));

// No open flag: every callback runs whenever the host announces its pin, before opening too.
class PolyphonyControlGuiX : public KvGuiInvisibleBase {
public:
    using Self = PolyphonyControlGuiX;

    PolyphonyControlGuiX()
    {
        registerPin(modeMirror, &Self::mirrorFromModeMirror);       // 0
        registerPin(rangedAMirror);                                 // 1
        registerPin(modePreset, &Self::applyModePreset);            // 2
        registerPin(modePresetList);                                // 3
        registerPin(rangedASmall, &Self::mirrorFromRangedASmall);   // 4
        registerPin(rangedASmallList);                              // 5
        registerPin(rangedAValue, &Self::mirrorFromRangedAValue);   // 6
        registerPin(rangedBValue, &Self::mirrorFromRangedBValue);   // 7
        registerPin(polyphonyFlags, &Self::decodePolyphonyFlags);   // 8
        registerPin(floatAValue, &Self::mirrorFromFloatAValue);     // 9
        registerPin(floatBValue, &Self::mirrorFromFloatBValue);     // 10
        registerPin(rangedALarge, &Self::mirrorFromRangedALarge);   // 11
        registerPin(rangedALargeList);                              // 12
        registerPin(rangedBSel, &Self::mirrorFromRangedBSel);       // 13
        registerPin(rangedBList);                                   // 14
        registerPin(lowBitsSel, &Self::writeFlagsLowBits);          // 15
        registerPin(lowBitsList);                                   // 16
        registerPin(modeBit12Sel, &Self::writeFlagsModeBits);       // 17
        registerPin(modeBit13Sel, &Self::writeFlagsModeBits);       // 18
        registerPin(bits8to9Sel, &Self::writeFlagsBits8to9);        // 19
        registerPin(bits8to9List);                                  // 20
        registerPin(floatAMirror, &Self::mirrorFromFloatAMirror);   // 21
        registerPin(bit16Sel, &Self::writeFlagsBit16);              // 22
        registerPin(bit16List);                                     // 23
        registerPin(bit18Sel, &Self::writeFlagsBit18);              // 24
        registerPin(bit18List);                                     // 25
        registerPin(floatBSel, &Self::mirrorFromFloatBSel);         // 26
        registerPin(floatBList);                                    // 27
        registerPin(bit19Sel, &Self::writeFlagsBit19);              // 28
        registerPin(bit19List);                                     // 29
    }

    // Sends the item lists and the open values; the preset, the ranged-A group, the low and mode
    // bits and their pins keep what the host holds.
    int32_t onOpen() override
    {
        bool listsSent = true; // without memory for a list the rest still goes out
        listsSent &= assignText(modePresetList, u"Mono Retrig, Mono Glide, Poly, Unison");
        listsSent &= assignText(rangedASmallList, u"range 1,8");
        listsSent &= assignText(bits8to9List, u"Off,Low,High,Last");
        listsSent &= assignText(rangedALargeList, u"range 1,128");
        listsSent &= assignText(rangedBList, u"range 0,128");
        listsSent &= assignText(lowBitsList, u"Soft,Hard,Overlap");
        listsSent &= assignText(bit16List, u"Legato, Always");
        listsSent &= assignText(bit18List, u"Const Rate, Const Time");
        listsSent &= assignText(floatBList, u"0,1,2,3,4,5,6,7,8,9,10,11,12");
        listsSent &= assignText(bit19List, u"Enable, Disable");

        rangedBValue.assign(0);
        rangedBSel.assign(0);
        bits8to9Sel.assign(3);
        writeFlagsBits8to9();
        bit16Sel.assign(0);
        writeFlagsBit16();
        bit18Sel.assign(1);
        writeFlagsBit18();
        floatAValue.assign(0.0f);
        floatAMirror.assign(0.0f);
        floatBValue.assign(0.0f);
        floatBSel.assign(0);
        bit19Sel.assign(1);
        writeFlagsBit19();
        return listsSent ? MpGuiBase2::onOpen() : kv::MP_FAIL;
    }

    // Flag writers: each puts its own pin into its field of polyphonyFlags.
    void writeFlagsLowBits() { setFlags(polyflags::withLowBits(polyphonyFlags.value(), lowBitsSel.value())); }
    void writeFlagsBits8to9() { setFlags(polyflags::withBits8to9(polyphonyFlags.value(), bits8to9Sel.value())); }
    void writeFlagsModeBits()
    {
        setFlags(polyflags::withModeBits(polyphonyFlags.value(), modeBit12Sel.value(), modeBit13Sel.value()));
    }
    void writeFlagsBit16() { setFlags(polyflags::withBit(polyphonyFlags.value(), polyflags::bit16, bit16Sel.value())); }
    void writeFlagsBit18() { setFlags(polyflags::withBit(polyphonyFlags.value(), polyflags::bit18, bit18Sel.value())); }
    void writeFlagsBit19() { setFlags(polyflags::withBit(polyphonyFlags.value(), polyflags::bit19, bit19Sel.value())); }

    // Reads the field back into the choice pins; never writes the field itself.
    void decodePolyphonyFlags()
    {
        const int32_t f = polyphonyFlags.value();
        bits8to9Sel.assign(polyflags::bits8to9Of(f));
        bit16Sel.assign(polyflags::bitOf(f, polyflags::bit16));
        bit18Sel.assign(polyflags::bitOf(f, polyflags::bit18));
        lowBitsSel.assign(polyflags::lowBitsOf(f));
        const polyflags::ModeChoice mode = polyflags::modeBitsOf(f);
        modeBit12Sel.assign(mode.bit12);
        modeBit13Sel.assign(mode.bit13);
        bit19Sel.assign(polyflags::bitOf(f, polyflags::bit19));
    }

    // A preset outside the list changes no choice but still rewrites the bits and the mirror.
    void applyModePreset()
    {
        const int32_t preset = modePreset.value();
        if (preset >= 0 && preset < modePresetCount) {
            const ModePreset& p = modePresets[preset];
            modeBit12Sel.assign(p.modeBit12);
            modeBit13Sel.assign(p.modeBit13);
            lowBitsSel.assign(p.lowBits);
        }
        writeFlagsModeBits();
        writeFlagsLowBits();
        modeMirror.assign(preset);
    }

    // Copies between pins that show one value. The preset taken from its mirror is applied
    // only when the host announces modePreset.
    void mirrorFromModeMirror() { modePreset.assign(modeMirror.value()); }
    void mirrorFromRangedASmall()
    {
        rangedAValue.assign(rangedASmall.value());
        rangedAMirror.assign(rangedASmall.value());
    }
    void mirrorFromRangedAValue()
    {
        rangedAMirror.assign(rangedAValue.value());
        rangedASmall.assign(rangedAValue.value());
        rangedALarge.assign(rangedAValue.value());
    }
    void mirrorFromRangedALarge() { rangedAValue.assign(rangedALarge.value()); }
    void mirrorFromRangedBValue() { rangedBSel.assign(rangedBValue.value()); }
    void mirrorFromRangedBSel() { rangedBValue.assign(rangedBSel.value()); }
    void mirrorFromFloatAValue() { floatAMirror.assign(floatAValue.value()); }
    void mirrorFromFloatAMirror() { floatAValue.assign(floatAMirror.value()); }
    void mirrorFromFloatBValue() { floatBSel.assign(selectorFromFloat(floatBValue.value())); }
    void mirrorFromFloatBSel() { floatBValue.assign(static_cast<float>(floatBSel.value())); }

    // Declaration order (the reverse of destruction); ids as registered above.
    MpGuiPin<int32_t> modeMirror;
    MpGuiPin<int32_t> rangedAMirror;
    MpGuiPin<int32_t> modePreset;
    StringGuiPin modePresetList;
    MpGuiPin<int32_t> rangedASmall;
    StringGuiPin rangedASmallList;
    MpGuiPin<int32_t> rangedAValue;
    MpGuiPin<int32_t> rangedBValue;
    MpGuiPin<int32_t> polyphonyFlags;
    MpGuiPin<int32_t> rangedALarge;
    MpGuiPin<int32_t> rangedBSel;
    MpGuiPin<int32_t> bits8to9Sel;
    StringGuiPin bits8to9List;
    StringGuiPin rangedALargeList;
    StringGuiPin rangedBList;
    MpGuiPin<bool> modeBit12Sel;
    MpGuiPin<bool> modeBit13Sel;
    MpGuiPin<int32_t> lowBitsSel;
    StringGuiPin lowBitsList;
    MpGuiPin<int32_t> bit16Sel;
    MpGuiPin<int32_t> bit18Sel;
    StringGuiPin bit16List;
    StringGuiPin bit18List;
    MpGuiPin<float> floatAValue;
    MpGuiPin<float> floatAMirror;
    MpGuiPin<float> floatBValue;
    MpGuiPin<int32_t> floatBSel;
    StringGuiPin floatBList;
    MpGuiPin<int32_t> bit19Sel;
    StringGuiPin bit19List;

private:
    void setFlags(int32_t field) { polyphonyFlags.assign(field); }
};

} // namespace polyphony
