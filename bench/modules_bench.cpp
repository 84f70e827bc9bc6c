// Every audio module of the module table at 48 kHz in 64-frame blocks: begin event, default
// control values, noise streaming into every audio input; reported in ns per frame.
#include "BenchHost.h"

namespace {

const int registeredBenchmarks = [] {
    for (const kvtest::ModuleInfo& info : kvtest::modulesOfKind(kv::kindAudio)) {
        benchmark::RegisterBenchmark(("Module/" + info.name()).c_str(), [info](benchmark::State& state) {
            kvbench::BenchModule module(info);
            module.run(state);
        });
    }
    return 0;
}();

} // namespace
