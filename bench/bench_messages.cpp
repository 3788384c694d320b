// Decoding a layout with XMLDecoder beside pugixml's own parse of the same text,
// on the built-in side-by-side local layout and on a generated layout of about
// 10 MB, warm (memory recycled between rounds) and cold (fresh memory each
// round); and the memory the decoded message holds against the text's size.

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "support/Layouts.h"

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string& Text(int which) {
  static const std::string builtIn = sm_LocalCacheSideBySide;
  static const std::string large = test_support::GeneratedLayout(10u << 20);
  return which == 0 ? builtIn : large;
}

void BM_XmlDecoder(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  XMLDecoder decoder;
  decoder.initialize();
  for (auto _ : state) {
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
    if (!message) state.SkipWithError("did not decode");
    benchmark::DoNotOptimize(message.get());
    state.PauseTiming();  // destruction is measured on its own below
    message.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));

  // Memory held by one decoded message, malloc's bookkeeping and mapped blocks included.
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  std::unique_ptr<RkMessageBase> held(decoder.unSerialize(text, nullptr));
  const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["held_per_text_byte"] = static_cast<double>(after - before) / text.size();
}

void BM_PugixmlParse(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto document = std::make_unique<pugi::xml_document>();
    const auto result = document->load_buffer(text.data(), text.size(), pugi::parse_default,
                                              pugi::encoding_utf8);
    if (!result) state.SkipWithError("did not parse");
    benchmark::DoNotOptimize(document->first_child());
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// As a process meets a document the first time: every decode writes into
// memory it has not touched before (nothing is freed until the run ends).
void BM_XmlDecoderCold(benchmark::State& state) {
  const std::string& text = Text(1);
  XMLDecoder decoder;
  std::vector<std::unique_ptr<RkMessageBase>> kept;
  for (auto _ : state) kept.emplace_back(decoder.unSerialize(text, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PugixmlParseCold(benchmark::State& state) {
  const std::string& text = Text(1);
  std::vector<std::unique_ptr<pugi::xml_document>> kept;
  for (auto _ : state) {
    kept.push_back(std::make_unique<pugi::xml_document>());
    kept.back()->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_MessageDestroy(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  XMLDecoder decoder;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
    state.ResumeTiming();
    message.reset();
  }
}

void BM_XmlEncoder(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, nullptr));
  XMLEncoder encoder;
  std::string out;
  for (auto _ : state) {
    encoder.serialize(message.get(), out, false);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// Argument 0: the built-in layout; 1: the generated 10 MB layout.
BENCHMARK(BM_XmlDecoder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlDecoderCold)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParseCold)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlEncoder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
