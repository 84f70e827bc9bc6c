// Create callbacks of the filter modules, one per registered identifier.
#pragma once

#include "api/Unknown.h"

namespace filters {

// Each declaration matches one definition in FilterModules.cpp and hands back the new module as a
// kv::IMpUnknown pointer. Each family is listed stereo before mono, the same order as the factory
// list in Registration.cpp.
kv::IMpUnknown* createOnePoleEcoStereo();
kv::IMpUnknown* createOnePoleEco();
kv::IMpUnknown* createButterworthFilterStereo();
kv::IMpUnknown* createButterworthFilter();
kv::IMpUnknown* createCrossoverFilterStereo();
kv::IMpUnknown* createCrossoverFilter();
kv::IMpUnknown* createDiodeFilterStereo();
kv::IMpUnknown* createDiodeFilter();
kv::IMpUnknown* createEqFilterStereo();
kv::IMpUnknown* createEqFilter();
kv::IMpUnknown* createLadderFilterStereo();
kv::IMpUnknown* createLadderFilter();
// createPhaserSt is the stereo phaser.
kv::IMpUnknown* createPhaserSt();
kv::IMpUnknown* createPhaser();
kv::IMpUnknown* createSallenKeyFilterStereo();
kv::IMpUnknown* createSallenKeyFilter();
kv::IMpUnknown* createSvFilterStereo();
kv::IMpUnknown* createStateVariable();

} // namespace filters
