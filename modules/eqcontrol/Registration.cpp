// Registers the EQ control with this file's factory.
#include "framework/Factory.h"
#include "EqControlGui.h"

namespace {

const int32_t registered[] = {
    registerWithFactory(kv::kindGui, u"Velna-EQ Control", &MpGuiBase2::createInstanceOf<EqControlGui>),
};

} // namespace
