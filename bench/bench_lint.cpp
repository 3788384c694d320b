// cachepath lint's rules over the generated 10 MB layout beside a plain decode
// of the same text, in one run: lint decodes the document itself, with an
// observer, and walks it once more, and must stay within three decodes.

#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include <benchmark/benchmark.h>

#include "Lint.h"
#include "support/Layouts.h"

#include <memory>
#include <string>

#include <time.h>

namespace {

const std::string& Text() {
  static const std::string text = test_support::GeneratedLayout(10u << 20);
  return text;
}

// CPU seconds of this thread: what other processes on the machine do costs
// neither side of the comparison.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The decode alone; the message's destruction is not timed.
double Decode(XMLDecoder& decoder, const std::string& text) {
  const double start = ThreadSeconds();
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  const double seconds = ThreadSeconds() - start;
  benchmark::DoNotOptimize(message.get());
  return seconds;
}

void BM_DecodeGenerated(benchmark::State& state) {
  XMLDecoder decoder;
  for (auto _ : state) {
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(Text(), nullptr));
    benchmark::DoNotOptimize(message.get());
    state.PauseTiming();
    message.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}

// Each round also times one plain decode, untimed by the benchmark itself, so
// that `decodes` (lint time over decode time, in CPU time of the thread)
// compares the two in one run.
void BM_LintGenerated(benchmark::State& state) {
  XMLDecoder decoder;
  double lint = 0;
  double decode = 0;
  std::size_t findings = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const std::vector<cachepath::Finding> found = cachepath::LintLayout(Text());
    lint += ThreadSeconds() - start;
    findings = found.size();
    state.PauseTiming();
    decode += Decode(decoder, Text());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
  state.counters["decodes"] = lint / decode;
  state.counters["findings"] = static_cast<double>(findings);
}

BENCHMARK(BM_DecodeGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintGenerated)->Unit(benchmark::kMillisecond);

}  // namespace
