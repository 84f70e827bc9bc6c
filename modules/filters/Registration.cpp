// Registers the filter modules of this file with its factory, in one fixed order: one
// FilterModule per family kernel and channel count.
#include "FilterModule.h"
#include "dsp/Butterworth.h"
#include "dsp/Crossover.h"
#include "dsp/Diode.h"
#include "dsp/Eq.h"
#include "dsp/Ladder.h"
#include "dsp/OnePole.h"
#include "dsp/Phaser.h"
#include "dsp/SallenKey.h"
#include "dsp/StateVariable.h"
#include "framework/Factory.h"

namespace {

using namespace filters;

// One list for the whole file, so the order does not depend on how the sources are linked.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco Stereo", &MpPluginBase::createInstanceOf<FilterModule<OnePoleKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco", &MpPluginBase::createInstanceOf<FilterModule<OnePoleKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<ButterworthKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter", &MpPluginBase::createInstanceOf<FilterModule<ButterworthKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<CrossoverKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter", &MpPluginBase::createInstanceOf<FilterModule<CrossoverKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<DiodeKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter", &MpPluginBase::createInstanceOf<FilterModule<DiodeKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<EqKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter", &MpPluginBase::createInstanceOf<FilterModule<EqKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<LadderKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter", &MpPluginBase::createInstanceOf<FilterModule<LadderKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser Stereo", &MpPluginBase::createInstanceOf<FilterModule<PhaserKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser", &MpPluginBase::createInstanceOf<FilterModule<PhaserKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<SallenKeyKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter", &MpPluginBase::createInstanceOf<FilterModule<SallenKeyKernel<1>>>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter Stereo", &MpPluginBase::createInstanceOf<FilterModule<StateVariableKernel<2>>>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter", &MpPluginBase::createInstanceOf<FilterModule<StateVariableKernel<1>>>),
};

} // namespace
