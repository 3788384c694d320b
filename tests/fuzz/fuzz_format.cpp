// Fuzz target: format strings and key values through GetKeyValue. The input's
// zero bytes separate the format from up to eight values (keys K0 to K7). The
// reader's answer is checked against Boost.Format itself wherever Boost can be
// asked safely: an accepted format renders as Boost renders it, a format error
// is Boost's own, and a result refused as too long is one Boost would render
// longer than 4096 bytes. Refusals of what Boost mishandles are never handed
// to Boost. scripts/fuzz runs it under a 64 MB malloc limit.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>

#include "FuzzInput.h"
#include "support/BoostFormat.h"
#include "support/Layouts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::XmlCacheReader;

using test_support::AskBoost;
using Outcome = test_support::BoostOutcome;

// One reader for the whole run; its log keeps the last format error.
struct Fixture {
  Fixture() {
    log.setSink([this](const char*, int level, const std::string& text) {
      if (level == -1) errors.push_back(text);
    });
    hierarchy = test_support::DecodeHierarchy(
        "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Name=\"x\"/></FolderStruct>"
        "</UpdatePatches_CacheHierarchy>");
    if (!hierarchy || CreateFolderStructReader(reader, &log, hierarchy.get(), {}, FullVersion(), "/") != 0) {
      fuzz::Finding("no reader");
    }
  }
  EvDebug log;
  std::vector<std::string> errors;
  std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy;
  IFolderStruct* reader = nullptr;
};

// Checks one answer of the reader (`several`: the several-key form, which
// gives "*" for an empty rendering) against Boost.
void Check(const std::string& format, const std::vector<std::string>& values, const std::string& result,
           const std::vector<std::string>& errors, bool several) {
  const std::string where = "format [" + format + "] with " + std::to_string(values.size()) + " values: ";
  if (errors.size() > 1) fuzz::Finding(where + "more than one error line");
  if (errors.empty()) {
    const Outcome boost = AskBoost(format, values);
    if (!boost.ok) fuzz::Finding(where + "accepted, Boost says " + boost.text);
    const std::string expected = several && boost.text.empty() ? "*" : boost.text;
    if (result != expected) fuzz::Finding(where + "[" + result + "] instead of Boost's [" + expected + "]");
    if (boost.text.size() > 4096) fuzz::Finding(where + "accepted a result longer than 4096 bytes");
    return;
  }
  if (!result.empty()) fuzz::Finding(where + "an error and a result");
  const std::string& error = errors.front();
  if (error.compare(0, 7, "boost::") == 0) {
    const Outcome boost = AskBoost(format, values);
    if (boost.ok || boost.text != error) fuzz::Finding(where + "[" + error + "] but Boost says [" + boost.text + "]");
    return;
  }
  // A refusal of the reader's own ends with its reason (the quoted format
  // before it may hold any text).
  const auto endsWith = [&error](const std::string& reason) {
    const std::string tail = " rejected: " + reason;
    return error.size() >= tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (error.compare(0, 15, "Format string [") != 0) fuzz::Finding(where + "unknown error [" + error + "]");
  if (endsWith("the filled-in text would be longer than 4096 bytes")) {
    // Boost's rendering stays small enough to ask for when the input is small.
    bool small = format.size() <= 64;
    for (const std::string& value : values) small = small && value.size() <= 64;
    if (!small) return;
    const Outcome boost = AskBoost(format, values);
    if (!boost.ok || boost.text.size() <= 4096) {
      fuzz::Finding(where + "refused as too long, Boost renders " + std::to_string(boost.text.size()) + " bytes");
    }
    return;
  }
  const char* const kOtherReasons[] = {
      "a width, precision or argument number exceeds 4096",
      "more than 4096 directives",
      "a %T directive whose fill character is '%' makes the formatter miscount the directives that follow",
      "a directive with the flag '0' has both '-' and '_', which the formatter cannot align",
      "a directive with internal padding, a width, the flag ' ' and precision 0 makes the formatter fail "
      "on this value",
  };
  for (const char* reason : kOtherReasons) {
    if (endsWith(reason)) return;
  }
  fuzz::Finding(where + "unknown error [" + error + "]");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::vector<std::string> parts = fuzz::Parts(data, size, 9);
  const std::string& format = parts.front();
  const std::vector<std::string> values(parts.begin() + 1, parts.end());
  OxInstallCommonUtils::sPathCalculation context;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < values.size(); ++i) {
    keys.push_back("K" + std::to_string(i));
    context.keys[keys.back()] = values[i];
  }
  const auto& reader = static_cast<const XmlCacheReader&>(*fixture.reader);

  fixture.errors.clear();
  const std::string several = reader.GetKeyValue(keys, context, format.c_str());
  Check(format, values, several, fixture.errors, true);
  if (!values.empty()) {
    fixture.errors.clear();
    const std::string one = reader.GetKeyValue(keys.front(), context, format.c_str());
    Check(format, {values.front()}, one, fixture.errors, false);
  }
  return 0;
}
