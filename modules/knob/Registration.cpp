// Registers the knob with this file's factory.
#include "framework/Factory.h"
#include "Knob.h"

namespace {

const int32_t registered[] = {
    registerWithFactory(kv::kindGui, u"ZN-4 Knob", &MpGuiBase2::createInstanceOf<knob::VectorBase>),
};

} // namespace
