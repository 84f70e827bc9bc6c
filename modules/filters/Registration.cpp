// Registers the filter modules of this file with its factory, in one fixed order.
#include "framework/Factory.h"
#include "FilterModules.h"

namespace {

// One list for the whole file, so the order does not depend on how the sources are linked.
const int32_t registered[] = {
    registerWithFactory(gmpi::kindAudio, u"Velna-1-Pole Eco Stereo", &filters::createOnePoleEcoStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-1-Pole Eco", &filters::createOnePoleEco),
    registerWithFactory(gmpi::kindAudio, u"Velna-Butterworth Filter Stereo", &filters::createButterworthFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-Butterworth Filter", &filters::createButterworthFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-Crossover Filter Stereo", &filters::createCrossoverFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-Crossover Filter", &filters::createCrossoverFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-Diode Filter Stereo", &filters::createDiodeFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-Diode Filter", &filters::createDiodeFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-EQ Filter Stereo", &filters::createEqFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-EQ Filter", &filters::createEqFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-Ladder Filter Stereo", &filters::createLadderFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-Ladder Filter", &filters::createLadderFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-Phaser Stereo", &filters::createPhaserSt),
    registerWithFactory(gmpi::kindAudio, u"Velna-Phaser", &filters::createPhaser),
    registerWithFactory(gmpi::kindAudio, u"Velna-Sallen-Key Filter Stereo", &filters::createSallenKeyFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-Sallen-Key Filter", &filters::createSallenKeyFilter),
    registerWithFactory(gmpi::kindAudio, u"Velna-SV Filter Stereo", &filters::createSvFilterStereo),
    registerWithFactory(gmpi::kindAudio, u"Velna-SV Filter", &filters::createStateVariable),
};

} // namespace
