// Text of version records: the seven field texts a location query takes as
// key values, the service pack's string forms, and every named full form.

#include <OxInstallCommonUtils/FullVersion.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Product version 11, build 80, service pack 16a with transaction id 1234 and
// revision id 7, update pack 2 with transaction id 5678.
FullVersion Example() {
  _SPVersion sp(16, 'a', 1234, 7);
  sp.version = 11;
  sp.build = 80;
  return FullVersion(sp, _UPVersion(2, 5678, std::string()));
}

void BM_GetStrQueryKeys(benchmark::State& state) {
  const FullVersion version = Example();
  for (auto _ : state) {
    for (VersionFields field : {VF_VERSION, VF_BUILD, VF_SPMAJOR, VF_SPMINOR, VF_TRANSACTIONID,
                                VF_REVISIONID, VF_CUNUMBER}) {
      std::string text = version.GetStr(field);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 7);
}

void BM_SPStringForms(benchmark::State& state) {
  const FullVersion version = Example();
  const _SPVersion& sp = *version.sp;
  for (auto _ : state) {
    for (const std::string& text : {sp.getMajorStr(), sp.getMinorStr(), sp.ToNumStr(),
                                    sp.getSPFolderNameStr(), sp.ToStr(true), sp.ToFullStr(true)}) {
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 6);
}

void BM_FormattedStrAllForms(benchmark::State& state) {
  const FullVersion version = Example();
  for (auto _ : state) {
    for (int format = FS_SP_DOTTED; format <= FS_VERSION_SP; ++format) {
      std::string text = version.formatted_str(static_cast<FormatString>(format));
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 11);
}

BENCHMARK(BM_GetStrQueryKeys);
BENCHMARK(BM_SPStringForms);
BENCHMARK(BM_FormattedStrAllForms);

}  // namespace
