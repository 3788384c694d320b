// GetXMLFromFile on a 10 MB layout document against reading the same file into
// a string and decoding it directly, in the same run. The documents are made
// in a temporary directory on first use and removed at exit.

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <benchmark/benchmark.h>

#include "support/ScratchDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using UpdatePatches::CacheFileType;
using UpdatePatches::CacheHierarchy;
using UpdatePatches::File;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;

// Times XmlFileTool::GetXMLFromFile against a bare whole-file read followed by XMLDecoder, both on
// the same layout document of about 10 MiB (10 << 20 = 10485760 bytes). A UTF-16 LE copy of the
// document is timed through GetXMLFromFile as well. The documents are encoded once, on the first
// call to Shared by any benchmark, and kept in a function-local static. Every benchmark reports
// bytes processed from the UTF-8 text size, so their throughputs compare directly.
constexpr std::size_t kTargetSize = 10u << 20;

// Builds one FolderStruct of `directories` folders, each with ten VERSION_FILE files, and
// serializes it; the text grows about linearly with `directories`. A non-zero encoder result
// throws.
std::string Encode(int directories) {
  CacheHierarchy hierarchy;
  FolderStruct& folderStruct = hierarchy.getlistobject(CacheHierarchy::kFolderStruct, true).append();
  auto folders = folderStruct.getlistobject(FolderStruct::kDirectory, true);
  for (int d = 0; d < directories; ++d) {
    Folder& folder = folders.append();
    folder.setstring(Folder::kName, "directory" + std::to_string(d));
    folder.setstring(Folder::kVariable, "OSNAME");
    folder.setstring(Folder::kcheckValue, "linux-x8664|linux-ppc64le");
    auto files = folder.getlistobject(Folder::kFile, true);
    for (int f = 0; f < 10; ++f) {
      File& file = files.append();
      file.setstring(File::kName, "file" + std::to_string(f) + ".xml");
      file.getlistobject(File::kCacheFileType, true)
          .append()
          .setenum(CacheFileType::kType, UpdatePatches::VERSION_FILE);
    }
  }
  std::string text;
  XMLSerializationSupport::initialize();
  if (XMLEncoder().serialize(&hierarchy, text, false) != 0) throw std::runtime_error("encode");
  return text;
}

struct Documents {
  test_support::ScratchDirectory scratch{"bench-xmlfile"};
  fs::path dir = scratch.path();
  std::string utf8;   // no mark
  std::string utf16;  // FF FE and the same ASCII text widened
  std::size_t size = 0;

  Documents() {
    const std::string sample = Encode(100);
    // Scales from a 100-directory sample: with a sample of 200000 bytes, 100 * 10485760 / 200000
    // gives 5242 directories, which is just under the target.
    std::string text = Encode(static_cast<int>(100 * kTargetSize / sample.size()));
    // The UTF-16 file holds 2 + 2 * size bytes, but its benchmark also reports `size`, so its
    // throughput counts the text and not the file.
    size = text.size();
    utf8 = (dir / "layout.xml").string();
    std::ofstream(utf8, std::ios::binary) << text;
    // FF FE followed by each byte with a zero after it is valid UTF-16 LE only because the encoded
    // text is ASCII.
    std::string wide = "\xFF\xFE";
    wide.reserve(2 + 2 * text.size());
    for (char c : text) {
      wide.push_back(c);  // the encoder writes ASCII here
      wide.push_back('\0');
    }
    utf16 = (dir / "layout16.xml").string();
    std::ofstream(utf16, std::ios::binary) << wide;
  }
};

const Documents& Shared() {
  static Documents documents;
  return documents;
}

// The file in one read into a string of its size: the least any reader does.
std::string ReadWhole(const std::string& path) {
  // The size comes from ftell at the end of the file, and the string is then cut to fread's count,
  // so a short read gives a shorter string rather than trailing zeros.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw std::runtime_error(std::strerror(errno));
  std::fseek(file.get(), 0, SEEK_END);
  std::string text(static_cast<std::size_t>(std::ftell(file.get())), '\0');
  std::rewind(file.get());
  text.resize(std::fread(text.data(), 1, text.size(), file.get()));
  return text;
}

void BM_ReadAndDecode(benchmark::State& state) {
  const Documents& documents = Shared();
  for (auto _ : state) {
    XMLDecoder decoder;
    decoder.initialize();
    // Reading the file is inside the timed loop, as it is for GetXMLFromFile.
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(ReadWhole(documents.utf8), nullptr));
    if (!message) state.SkipWithError("the document did not decode");
    benchmark::DoNotOptimize(message.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * documents.size));
  state.counters["file_bytes"] = static_cast<double>(documents.size);
}

// Shared by both GetXMLFromFile benchmarks; `size` is only what gets reported. A failed call skips
// the run, and each message is deleted inside the loop.
void GetXMLFromFile(benchmark::State& state, const std::string& path, std::size_t size) {
  EvDebug log(nullptr, 0);
  for (auto _ : state) {
    RkMessageBase* message = nullptr;
    if (!OxInstallCommonUtils::XmlFileTool::GetXMLFromFile(log, path.c_str(), &message)) {
      state.SkipWithError("GetXMLFromFile failed");
    }
    delete message;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_GetXMLFromFile(benchmark::State& state) {
  GetXMLFromFile(state, Shared().utf8, Shared().size);
}

// For information: the same document as UTF-16 LE, converted on reading.
void BM_GetXMLFromFileUtf16(benchmark::State& state) {
  GetXMLFromFile(state, Shared().utf16, Shared().size);
}

BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetXMLFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetXMLFromFileUtf16)->Unit(benchmark::kMillisecond);

}  // namespace
