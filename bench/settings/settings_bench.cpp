// Reading a large .reg settings file: the parse alone, and a whole settings
// load (what the driver and `inkslab config show` do: several reads of the
// file) on files of 5,000 to 400,000 values. The time should grow with the
// file's size, not faster.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/load_settings.h"
#include "core/driver_state.h"
#include "platform/posix/reg_file.h"
#include "platform/posix/reg_store.h"
#include "support/fake_registry.h"
#include "support/scratch_dir.h"

namespace {

// Values spread over a few keys, the settings key last, with comments and
// overrides as a hand-kept file has them.
std::string LargeFile(long values) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (long i = 0; i < values; ++i) {
        if (i % 1000 == 0)
            text += "\r\n[HKEY_CURRENT_USER\\Software\\Vendor" + std::to_string(i / 1000) + "]\r\n";
        if (i % 50 == 0) text += "; group " + std::to_string(i / 50) + "\r\n";
        text += "\"value" + std::to_string(i % 700) + "\"=\"" + std::to_string(i) + "\"\r\n";
    }
    text +=
        "\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n\"protocolMode\"=\"1\"\r\n"
        "\"bsPortNumber\"=\"COM3\"\r\n";
    return text;
}

void BM_Parse(benchmark::State& state) {
    const std::string text = LargeFile(state.range(0));
    for (auto _ : state) {
        auto doc = platform::regfile::Parse(text);
        benchmark::DoNotOptimize(doc.sections.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["values"] = static_cast<double>(state.range(0));
}

void BM_LoadSettings(benchmark::State& state) {
    CScratchDir scratch("settings-bench");
    const auto file = scratch.Path() / "registry.reg";
    std::ofstream(file, std::ios::binary) << LargeFile(state.range(0));
    for (auto _ : state) {
        // A store of its own each time, as a new process (or a new load) has.
        platform::CRegFileRegistry store(file.string());
        CRegistryInstall install(&store);
        DriverState s{};
        LoadSettings(&s);
        if (s.nProtocolMode != 1) state.SkipWithError("the settings did not load");
    }
    state.counters["values"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_Parse)->Arg(5000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSettings)->Arg(5000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
