// The crossover filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Crossover.h"

namespace filters {

template kv::IMpUnknown* createFilter<CrossoverKernel<1>>();
template kv::IMpUnknown* createFilter<CrossoverKernel<2>>();

} // namespace filters
