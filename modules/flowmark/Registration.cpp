// Registers the streaming detector with this file's factory.
#include "framework/Factory.h"
#include "Flowmark.h"

namespace {

const int32_t registered[] = {
    registerWithFactory(kv::kindAudio, u"KV Flowmark", &MpPluginBase::createInstanceOf<flowmark::Flowmark, kv::IMpPlugin>),
};

} // namespace
