// Registers the filter modules of this file with its factory, in one fixed order: one
// FilterModule per family kernel and channel count. Each family's modules are compiled in the
// family's own source (see Families.h); this list alone decides what the file registers.
#include "Families.h"
#include "framework/Factory.h"

namespace {

using namespace filters;

// One list for the whole file, so the order does not depend on how the sources are linked.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco Stereo", &createFilter<OnePoleKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco", &createFilter<OnePoleKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter Stereo", &createFilter<ButterworthKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter", &createFilter<ButterworthKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter Stereo", &createFilter<CrossoverKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter", &createFilter<CrossoverKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter Stereo", &createFilter<DiodeKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter", &createFilter<DiodeKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter Stereo", &createFilter<EqKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter", &createFilter<EqKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter Stereo", &createFilter<LadderKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter", &createFilter<LadderKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser Stereo", &createFilter<PhaserKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser", &createFilter<PhaserKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter Stereo", &createFilter<SallenKeyKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter", &createFilter<SallenKeyKernel<1>>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter Stereo", &createFilter<StateVariableKernel<2>>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter", &createFilter<StateVariableKernel<1>>),
};

} // namespace
