// The phaser modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Phaser.h"

namespace filters {

template kv::IMpUnknown* createFilter<PhaserKernel<1>>();
template kv::IMpUnknown* createFilter<PhaserKernel<2>>();

} // namespace filters
