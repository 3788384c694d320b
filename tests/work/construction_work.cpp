// Reader construction over a document of N default values, with callgrind's
// instruction count switched on for the construction alone: run under
// `valgrind --tool=callgrind --collect-atstart=no` by check_work.cmake, which
// compares the counts of two sizes. Outside valgrind it runs as a plain check.
// Exit status 0 when the reader was built and wrote every key back.

#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include "support/Layouts.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // without valgrind the count is skipped; the program still checks the result
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s NUMBER_OF_DEFAULT_VALUES\n", argv[0]);
    return 2;
  }
  const std::size_t count = std::strtoul(argv[1], nullptr, 10);
  auto hierarchy = test_support::DecodeHierarchy(test_support::DefaultValuesDocument(count));
  if (!hierarchy) {
    std::fprintf(stderr, "the generated document does not decode\n");
    return 1;
  }
  EvDebug log;
  OxInstallCommonUtils::IFolderStruct* reader = nullptr;
  CALLGRIND_TOGGLE_COLLECT;
  const int created = CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/m"}},
                                               test_support::WorkedVersion(), "/");
  CALLGRIND_TOGGLE_COLLECT;
  if (created != 0) {
    std::fprintf(stderr, "no reader\n");
    return 1;
  }
  // Every default and MEDIAROOT are keys now, each written back with its result.
  const std::size_t keys = reader->GetKeys().size();
  DestroyFolderStructReader(reader);
  const auto& entries = hierarchy->getlistobject(UpdatePatches::CacheHierarchy::kFolderStruct)
                            .front()
                            .getObjectAccessor(UpdatePatches::FolderStruct::kDefaultValues)
                            ->getlistobject(UpdatePatches::KeyValueList::kKeyValue);
  std::size_t results = 0;
  for (const auto& entry : entries) results += entry.isSet(UpdatePatches::KeyValuePair::kresult);
  if (keys != count + 1 || entries.size() != count + 1 || results != count + 1) {
    std::fprintf(stderr, "%zu keys, %zu entries, %zu results; want %zu each\n", keys,
                 entries.size(), results, count + 1);
    return 1;
  }
  return 0;
}
