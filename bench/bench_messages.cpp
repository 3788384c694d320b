// Decoding a layout with XMLDecoder beside expat's own parse of the same text
// (every element, attribute and text handed to handlers that do nothing), on
// the built-in side-by-side local layout and on a generated layout of about
// 10 MB, warm (memory recycled between rounds) and cold (fresh memory each
// round); the peak memory of one decode or parse and the memory the decoded
// message holds, each per byte of text; destruction and encoding.

#include <OxInstallCommonUtils/IFolderStruct.h>

#include <benchmark/benchmark.h>
#include <expat.h>

#include "support/Layouts.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every operator new of the program is counted, the library's and (through
// its memory suite) the parser's: the bytes live now and the most live at once.
namespace {
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
}  // namespace

void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  liveBytes += malloc_usable_size(memory);
  peakBytes = std::max(peakBytes, liveBytes);
  return memory;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) return nullptr;
  liveBytes += malloc_usable_size(memory);
  peakBytes = std::max(peakBytes, liveBytes);
  return memory;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  liveBytes -= malloc_usable_size(memory);
  std::free(memory);
}
void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { operator delete(memory); }

namespace {

const std::string& Text(int which) {
  static const std::string builtIn = sm_LocalCacheSideBySide;
  static const std::string large = test_support::GeneratedLayout(10u << 20);
  return which == 0 ? builtIn : large;
}

// The parser alone, its memory counted as the decoder's is.
void* CountedAllocate(std::size_t size) { return ::operator new(size, std::nothrow); }
void* CountedReallocate(void* memory, std::size_t size) {
  void* grown = CountedAllocate(size);
  if (grown != nullptr && memory != nullptr) {
    std::memcpy(grown, memory, std::min(size, malloc_usable_size(memory)));
    ::operator delete(memory);
  }
  return grown;
}
void CountedFree(void* memory) { ::operator delete(memory); }
const XML_Memory_Handling_Suite kCounted = {CountedAllocate, CountedReallocate, CountedFree};

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

// Fed as the decoder feeds it: in pieces of `piece` bytes.
bool ExpatParse(const std::string& text, std::size_t piece) {
  XML_Parser parser = XML_ParserCreate_MM("UTF-8", &kCounted, nullptr);
  XML_SetElementHandler(parser, NoStart, NoEnd);
  XML_SetCharacterDataHandler(parser, NoText);
  bool parsed = true;
  std::size_t at = 0;
  for (; parsed && text.size() - at > piece; at += piece) {
    parsed = XML_Parse(parser, text.data() + at, static_cast<int>(piece), XML_FALSE) == XML_STATUS_OK;
  }
  parsed = parsed && XML_Parse(parser, text.data() + at, static_cast<int>(text.size() - at), XML_TRUE) ==
                         XML_STATUS_OK;
  XML_ParserFree(parser);
  return parsed;
}

// Peak bytes allocated while `work` runs, beyond those live before it.
template <class Work>
std::size_t PeakOf(Work&& work) {
  const std::size_t before = liveBytes;
  peakBytes = before;
  work();
  return peakBytes - before;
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

  std::unique_ptr<RkMessageBase> held;
  const std::size_t peak = PeakOf([&] { held.reset(decoder.unSerialize(text, nullptr)); });
  // Memory held by one decoded message, malloc's bookkeeping and mapped blocks included.
  held.reset();
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  held.reset(decoder.unSerialize(text, nullptr));
  const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["peak_per_text_byte"] = static_cast<double>(peak) / text.size();
  state.counters["held_per_text_byte"] = static_cast<double>(after - before) / text.size();
}

// Argument 1: the text; argument 2: the size of the pieces it is fed in (0:
// all at once).
void BM_ExpatParse(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  const std::size_t piece = state.range(1) > 0 ? static_cast<std::size_t>(state.range(1)) : text.size();
  for (auto _ : state) {
    if (!ExpatParse(text, piece)) state.SkipWithError("did not parse");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  const std::size_t peak = PeakOf([&] { ExpatParse(text, piece); });
  state.counters["peak_per_text_byte"] = static_cast<double>(peak) / text.size();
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
BENCHMARK(BM_ExpatParse)->Args({0, 0})->Args({1, 0})->Args({1, 64 << 10})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlDecoderCold)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MessageDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlEncoder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
