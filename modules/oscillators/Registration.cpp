// Registers the generators of this file with its factory, in their catalogue order.
#include "framework/Factory.h"
#include "framework/MpPluginBase.h"
#include "AntiAliasing.h"
#include "CrossMod.h"
#include "Lfo.h"
#include "NoisePhasor.h"
#include "Oscillator.h"
#include "OscillatorAlpha.h"
#include "OscillatorDpw.h"
#include "SimpleLfos.h"
#include "Sine.h"
#include "SyncPolyBlep.h"
#include "Unison.h"
#include "UnisonPolyBlep.h"

namespace {
// Catalogue order, which a new generator keeps when it joins: Anti-Aliasing, Oscillator DPW,
// X-Mod, LFO Saw, LFO Simple, LFO Stereo, LFO Triangle, LFO, Noise, Oscillator DPW Sync,
// Oscillator polyBLEP (the hard-sync class), Oscillator Alpha, Oscillator Unison polyBLEP,
// Unison, Oscillator (the plain polyBLEP class below), Phasor, Sine.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-Anti-Aliasing", &MpPluginBase::createInstanceOf<AntiAliasing>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator DPW", &MpPluginBase::createInstanceOf<OscillatorDpw>),
    registerWithFactory(kv::kindAudio, u"Velna-X-Mod", &MpPluginBase::createInstanceOf<CrossMod>),
    registerWithFactory(kv::kindAudio, u"Velna-LFO Saw", &MpPluginBase::createInstanceOf<LfoSaw>),
    registerWithFactory(kv::kindAudio, u"Velna-LFO Simple", &MpPluginBase::createInstanceOf<LfoSimple>),
    registerWithFactory(kv::kindAudio, u"Velna-LFO Stereo", &MpPluginBase::createInstanceOf<LfoStereo>),
    registerWithFactory(kv::kindAudio, u"Velna-LFO Triangle", &MpPluginBase::createInstanceOf<LfoTriangle>),
    registerWithFactory(kv::kindAudio, u"Velna-LFO", &MpPluginBase::createInstanceOf<LFO>),
    registerWithFactory(kv::kindAudio, u"Velna-Noise", &MpPluginBase::createInstanceOf<Noise>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator DPW Sync", &MpPluginBase::createInstanceOf<OscillatorDpwSync>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator polyBLEP", &MpPluginBase::createInstanceOf<polyBlep>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator Alpha", &MpPluginBase::createInstanceOf<OscillatorAlpha>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator Unison polyBLEP", &MpPluginBase::createInstanceOf<UnisonPolyBlep>),
    registerWithFactory(kv::kindAudio, u"Velna-Unison", &MpPluginBase::createInstanceOf<Unison>),
    registerWithFactory(kv::kindAudio, u"Velna-Oscillator", &MpPluginBase::createInstanceOf<Oscillator>),
    registerWithFactory(kv::kindAudio, u"Velna-Phasor", &MpPluginBase::createInstanceOf<Phasor>),
    registerWithFactory(kv::kindAudio, u"Velna-Sine", &MpPluginBase::createInstanceOf<Sine>),
};
} // namespace
