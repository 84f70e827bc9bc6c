// Registers the filter modules of this file with its factory, in one fixed order.
#include "framework/Factory.h"
#include "FilterModules.h"

namespace {

// One list for the whole file, so the order does not depend on how the sources are linked.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco Stereo", &filters::createOnePoleEcoStereo),
    registerWithFactory(kv::kindAudio, u"Velna-1-Pole Eco", &filters::createOnePoleEco),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter Stereo", &filters::createButterworthFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-Butterworth Filter", &filters::createButterworthFilter),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter Stereo", &filters::createCrossoverFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-Crossover Filter", &filters::createCrossoverFilter),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter Stereo", &filters::createDiodeFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-Diode Filter", &filters::createDiodeFilter),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter Stereo", &filters::createEqFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-EQ Filter", &filters::createEqFilter),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter Stereo", &filters::createLadderFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-Ladder Filter", &filters::createLadderFilter),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser Stereo", &filters::createPhaserSt),
    registerWithFactory(kv::kindAudio, u"Velna-Phaser", &filters::createPhaser),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter Stereo", &filters::createSallenKeyFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-Sallen-Key Filter", &filters::createSallenKeyFilter),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter Stereo", &filters::createSvFilterStereo),
    registerWithFactory(kv::kindAudio, u"Velna-SV Filter", &filters::createStateVariable),
};

} // namespace
