// Registers the audio and GUI sides of the polyphony controls with this file's factory.
#include "framework/Factory.h"
#include "PolyphonyControl.h"
#include "PolyphonyControlGui.h"
#include "PolyphonyControlGuiX.h"

namespace {

using namespace polyphony;

// One line per module side; each identifier is registered once as audio and once as GUI.
const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"Velna-Polyphony Control", &MpPluginBase::createInstanceOf<PolyphonyControl>),
    registerWithFactory(kv::kindAudio, u"Velna-Polyphony ControlX", &MpPluginBase::createInstanceOf<PolyphonyControlX>),
    registerWithFactory(kv::kindGui, u"Velna-Polyphony Control", &MpGuiBase2::createInstanceOf<PolyphonyControlGui>),
    registerWithFactory(kv::kindGui, u"Velna-Polyphony ControlX", &MpGuiBase2::createInstanceOf<PolyphonyControlGuiX>),
};

} // namespace
