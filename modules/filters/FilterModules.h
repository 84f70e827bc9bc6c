// Create callbacks of the filter modules, one per registered identifier.
#pragma once

#include "framework/api/Unknown.h"

namespace filters {

gmpi::IMpUnknown* createOnePoleEcoStereo();
gmpi::IMpUnknown* createOnePoleEco();
gmpi::IMpUnknown* createButterworthFilterStereo();
gmpi::IMpUnknown* createButterworthFilter();
gmpi::IMpUnknown* createCrossoverFilterStereo();
gmpi::IMpUnknown* createCrossoverFilter();
gmpi::IMpUnknown* createDiodeFilterStereo();
gmpi::IMpUnknown* createDiodeFilter();
gmpi::IMpUnknown* createEqFilterStereo();
gmpi::IMpUnknown* createEqFilter();
gmpi::IMpUnknown* createLadderFilterStereo();
gmpi::IMpUnknown* createLadderFilter();
gmpi::IMpUnknown* createPhaserSt();
gmpi::IMpUnknown* createPhaser();
gmpi::IMpUnknown* createSallenKeyFilterStereo();
gmpi::IMpUnknown* createSallenKeyFilter();
gmpi::IMpUnknown* createSvFilterStereo();
gmpi::IMpUnknown* createStateVariable();

} // namespace filters
