// Fuzz target: every version parser. The input's zero bytes separate up to
// three texts. Each text goes through each parser; what a form parses, it
// formats, and the formatted text parses back to the same fields and formats
// to the same text. Versions made from the three texts (and majors at the int
// limits) compare as an order: c(a, a) = 0, c(a, b) = -c(b, a), and c(a, b) <= 0
// with c(b, c) <= 0 gives c(a, c) <= 0, at every comparison depth.

#include <OxInstallCommonUtils/FullVersion.h>

#include "FuzzInput.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const FormatString kParsedForms[] = {FS_SP_DOTTED, FS_UP_REGISTRY, FS_SP_REGISTRY};
const VersionFields kFields[] = {VF_VERSION, VF_BUILD, VF_SPMAJOR, VF_SPMINOR, VF_SPMINOR_ALPHA,
                                 VF_TRANSACTIONID, VF_REVISIONID, VF_SP_FRIENDLYNAME, VF_CUNUMBER,
                                 VF_UP_TRANSACTIONID, VF_UP_FRIENDLYNAME};

std::string Fields(const FullVersion& v) {
  std::string text;
  for (VersionFields field : kFields) text += v.GetStr(field) + "|";
  return text;
}

// parse, format, parse, format: the second round changes nothing.
void RoundTrips(const std::string& text) {
  for (FormatString form : kParsedForms) {
    FullVersion once;
    once.set_formatted_str(form, text);
    const std::string formatted = once.formatted_str(form);
    FullVersion twice;
    twice.set_formatted_str(form, formatted);
    if (twice.formatted_str(form) != formatted || Fields(twice) != Fields(once)) {
      fuzz::Finding("form " + std::to_string(form) + " of [" + text + "]: [" + formatted + "] " + Fields(once) +
                    " parses back to [" + twice.formatted_str(form) + "] " + Fields(twice));
    }
  }
  _SPVersion named;
  named.SetSPName(text.c_str());
  const std::string name = named.ToStr(true);
  _SPVersion again;
  again.SetSPName(name.c_str());
  if (again.major != named.major || again.getMinorNum() != named.getMinorNum() || again.ToStr(true) != name) {
    fuzz::Finding("service-pack name [" + text + "]: [" + name + "] parses back to [" + again.ToStr(true) + "]");
  }
  // Every other way in: nothing to compare, but no text may break them.
  FullVersion fields;
  for (VersionFields field : kFields) fields.SetStr(field, text);
  for (int form = FS_SP_DOTTED; form <= FS_VERSION_SP; ++form) {
    fields.set_formatted_str(static_cast<FormatString>(form), text);
    static_cast<void>(fields.formatted_str(static_cast<FormatString>(form)));
  }
  _SPVersion constructed(text, text.c_str(), 0, 0, 0);
  static_cast<void>(constructed.ToFullStr(true));
}

FullVersion FromText(const std::string& text) {
  FullVersion v;
  v.set_formatted_str(FS_SP_REGISTRY, text);
  v.set_formatted_str(FS_UP_REGISTRY, text);
  v.SetStr(VF_VERSION, text);
  v.SetStr(VF_REVISIONID, text.substr(text.size() / 2));
  return v;
}

int Sign(int c) { return (c > 0) - (c < 0); }

void OrderLaws(const std::vector<FullVersion>& versions) {
  const CompareType depths[] = {CT_SP_MAJOR_MINOR, CT_SP_TRANSACTION, CT_SP_REVISION, CT_UP_NUMBER};
  for (CompareType depth : depths) {
    const auto c = [depth](const FullVersion& a, const FullVersion& b) {
      const int result = FullVersion::Compare(depth, a, b);
      if (result < -1 || result > 1) fuzz::Finding("a comparison gave " + std::to_string(result));
      return result;
    };
    for (const FullVersion& a : versions) {
      if (c(a, a) != 0) fuzz::Finding("a version differs from itself: " + Fields(a));
      for (const FullVersion& b : versions) {
        if (c(a, b) != -c(b, a)) fuzz::Finding("not antisymmetric: " + Fields(a) + " and " + Fields(b));
        for (const FullVersion& d : versions) {
          if (c(a, b) <= 0 && c(b, d) <= 0 && c(a, d) > 0) {
            fuzz::Finding("not transitive: " + Fields(a) + " " + Fields(b) + " " + Fields(d));
          }
        }
      }
    }
  }
  for (const FullVersion& a : versions) {
    for (const FullVersion& b : versions) {
      const _SPVersion& x = *a.sp;
      const _SPVersion& y = *b.sp;
      const int order = _SPVersion::CompareSPVersionMajorMinor(x, y);
      if ((x < y) != (order < 0) || (x > y) != (order > 0) || (x == y) != (order == 0) || (x != y) != (order != 0)) {
        fuzz::Finding("operators disagree with CompareSPVersionMajorMinor: " + Fields(a) + " " + Fields(b));
      }
      if (Sign(_SPVersion::CompareSPVersion(x, y)) != -Sign(_SPVersion::CompareSPVersion(y, x)) ||
          Sign(_SPVersion::CompareSPVersionWithTransactionId(x, y)) !=
              -Sign(_SPVersion::CompareSPVersionWithTransactionId(y, x))) {
        fuzz::Finding("service-pack comparison not antisymmetric: " + Fields(a) + " " + Fields(b));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts = fuzz::Parts(data, size, 3);
  std::vector<FullVersion> versions;
  for (const std::string& text : texts) {
    RoundTrips(text);
    versions.push_back(FromText(text));
  }
  // Majors and other numbers at the int limits beside the parsed ones.
  for (int major : {INT_MIN, INT_MAX}) {
    FullVersion extreme = versions.front();
    extreme.Set(VF_SPMAJOR, major);
    extreme.Set(VF_TRANSACTIONID, major == INT_MIN ? INT_MAX : INT_MIN);
    extreme.Set(VF_CUNUMBER, major);
    versions.push_back(extreme);
  }
  OrderLaws(versions);
  return 0;
}
