// Registers the generators of this file with its factory, in their catalogue order.
#include "framework/Factory.h"
#include "framework/MpPluginBase.h"
#include "Oscillator.h"

namespace {
const int32_t registered[] = {
    registerWithFactory(gmpi::kindAudio, u"Velna-Oscillator", &MpPluginBase::createInstanceOf<Oscillator>),
};
} // namespace
