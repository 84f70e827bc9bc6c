// The filter modules: one FilterModule per kernel and channel count.
#include "FilterModule.h"
#include "FilterModules.h"
#include "dsp/Butterworth.h"
#include "dsp/Crossover.h"
#include "dsp/Diode.h"
#include "dsp/Eq.h"
#include "dsp/Ladder.h"
#include "dsp/OnePole.h"
#include "dsp/Phaser.h"
#include "dsp/SallenKey.h"
#include "dsp/StateVariable.h"

namespace filters {

// Each function returns a new FilterModule for its kernel through createFilter. The stereo form
// uses the kernel's two-channel instance and the plain form its one-channel one. Each family lists
// stereo before mono, in the same order as FilterModules.h.
kv::IMpUnknown* createOnePoleEcoStereo() { return createFilter<OnePoleKernel<2>>(); }
kv::IMpUnknown* createOnePoleEco() { return createFilter<OnePoleKernel<1>>(); }
// The module's named output operations follow Kernel::outputs. FilterOutputs defines them only for
// 1, 2 or 4 outputs, so a kernel with any other count cannot be built into a module here.
kv::IMpUnknown* createButterworthFilterStereo() { return createFilter<ButterworthKernel<2>>(); }
kv::IMpUnknown* createButterworthFilter() { return createFilter<ButterworthKernel<1>>(); }
kv::IMpUnknown* createCrossoverFilterStereo() { return createFilter<CrossoverKernel<2>>(); }
kv::IMpUnknown* createCrossoverFilter() { return createFilter<CrossoverKernel<1>>(); }
kv::IMpUnknown* createDiodeFilterStereo() { return createFilter<DiodeKernel<2>>(); }
kv::IMpUnknown* createDiodeFilter() { return createFilter<DiodeKernel<1>>(); }
kv::IMpUnknown* createEqFilterStereo() { return createFilter<EqKernel<2>>(); }
kv::IMpUnknown* createEqFilter() { return createFilter<EqKernel<1>>(); }
kv::IMpUnknown* createLadderFilterStereo() { return createFilter<LadderKernel<2>>(); }
kv::IMpUnknown* createLadderFilter() { return createFilter<LadderKernel<1>>(); }
// Despite its short name, createPhaserSt is the phaser's stereo form, built on PhaserKernel<2>.
kv::IMpUnknown* createPhaserSt() { return createFilter<PhaserKernel<2>>(); }
kv::IMpUnknown* createPhaser() { return createFilter<PhaserKernel<1>>(); }
kv::IMpUnknown* createSallenKeyFilterStereo() { return createFilter<SallenKeyKernel<2>>(); }
kv::IMpUnknown* createSallenKeyFilter() { return createFilter<SallenKeyKernel<1>>(); }
// createSvFilterStereo and createStateVariable are the stereo and mono forms of the same
// StateVariableKernel.
kv::IMpUnknown* createSvFilterStereo() { return createFilter<StateVariableKernel<2>>(); }
kv::IMpUnknown* createStateVariable() { return createFilter<StateVariableKernel<1>>(); }

} // namespace filters
