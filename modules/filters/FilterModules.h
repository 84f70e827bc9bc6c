// Create callbacks of the filter modules, one per registered identifier.
#pragma once

#include "framework/api/Unknown.h"

namespace filters {

gmpi::IMpUnknown* createOnePoleEcoStereo();
gmpi::IMpUnknown* createOnePoleEco();

} // namespace filters
