// Registers the filter modules of this file with its factory, in one fixed order.
#include "framework/Factory.h"
#include "Butterworth.h"
#include "Crossover.h"
#include "Diode.h"
#include "EqFilters.h"
#include "Ladder.h"
#include "OnePoleEco.h"
#include "Phaser.h"
#include "SallenKey.h"
#include "StateVariable.h"

namespace {

using namespace filters;

// One list for the whole file, one line per module, so the order does not depend on how the
// sources are linked. The first registration of an identifier wins.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco Stereo", &MpPluginBase::createInstanceOf<OnePoleEcoStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco", &MpPluginBase::createInstanceOf<OnePoleEco>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter Stereo", &MpPluginBase::createInstanceOf<ButterworthFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter", &MpPluginBase::createInstanceOf<ButterworthFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter Stereo", &MpPluginBase::createInstanceOf<CrossoverFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter", &MpPluginBase::createInstanceOf<CrossoverFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter Stereo", &MpPluginBase::createInstanceOf<DiodeFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter", &MpPluginBase::createInstanceOf<DiodeFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter Stereo", &MpPluginBase::createInstanceOf<EqFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter", &MpPluginBase::createInstanceOf<EqFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter Stereo", &MpPluginBase::createInstanceOf<LadderFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter", &MpPluginBase::createInstanceOf<LadderFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser Stereo", &MpPluginBase::createInstanceOf<PhaserSt>),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser", &MpPluginBase::createInstanceOf<Phaser>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter Stereo", &MpPluginBase::createInstanceOf<SallenKeyFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter", &MpPluginBase::createInstanceOf<SallenKeyFilter>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter Stereo", &MpPluginBase::createInstanceOf<SvFilterStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter", &MpPluginBase::createInstanceOf<StateVariable>),
};

} // namespace
