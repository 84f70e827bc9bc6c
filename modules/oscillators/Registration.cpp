// Registers the generators of this file with its factory, in their catalogue order.
#include "framework/Factory.h"
#include "framework/MpPluginBase.h"
#include "Oscillator.h"
#include "OscillatorAlpha.h"
#include "OscillatorDpw.h"
#include "SyncPolyBlep.h"
#include "Unison.h"
#include "UnisonPolyBlep.h"

namespace {
// Catalogue order, which a new generator keeps when it joins: Anti-Aliasing, Oscillator DPW,
// X-Mod, LFO Saw, LFO Simple, LFO Stereo, LFO Triangle, LFO, Noise, Oscillator DPW Sync,
// Oscillator polyBLEP (the hard-sync class), Oscillator Alpha, Oscillator Unison polyBLEP,
// Unison, Oscillator (the plain polyBLEP class below), Phasor, Sine.
const int32_t registered[] = {
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator DPW", &MpPluginBase::createInstanceOf<OscillatorDpw>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator DPW Sync", &MpPluginBase::createInstanceOf<OscillatorDpwSync>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator polyBLEP", &MpPluginBase::createInstanceOf<polyBlep>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator Alpha", &MpPluginBase::createInstanceOf<OscillatorAlpha>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator Unison polyBLEP", &MpPluginBase::createInstanceOf<UnisonPolyBlep>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Unison", &MpPluginBase::createInstanceOf<Unison>),
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator", &MpPluginBase::createInstanceOf<Oscillator>),
};
} // namespace
