// Allocation failure, one allocation at a time: for every N, the N-th
// allocation (operator new, which the XML parser's allocations go through as
// well) fails during one decode, one reader construction, one query of each
// kind, and one path matcher's construction, match and walk. Each must then
// throw std::bad_alloc to its caller
// (the factory may instead return -1), and nothing else: never an answer other
// than the one given without failures, never a leak (allocations still live
// afterwards are counted here; LeakSanitizer checks again in sanitizer builds).
// The exit status is the verdict: 0 when every N of every operation held.

#include <OxInstallCommonUtils/FullVersion.h>
#include <OxInstallCommonUtils/IFolderStruct.h>
#include <OxInstallCommonUtils/PathMatcher.h>
#include <OxInstallCommonUtils/XmlCacheReader.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>
#include <OxInstallCommonUtils/platform/XmlMessages.h>

#include "support/Layouts.h"
#include "support/ReplacedAllocation.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The failure plan. Single-threaded: the program starts no threads.
long countdown = 0;   // allocations until the one that fails; 0: none fails
bool fired = false;   // the planned failure happened
long live = 0;        // allocations not yet freed

}  // namespace

void* test_support::Allocate(std::size_t size) {
  if (countdown > 0 && --countdown == 0) {
    fired = true;
    return nullptr;
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory != nullptr) ++live;
  return memory;
}

void test_support::Free(void* memory) {
  if (memory == nullptr) return;
  --live;
  std::free(memory);
}

namespace {

using OxInstallCommonUtils::IFolderStruct;
using OxInstallCommonUtils::KeyMap;
using test_support::WorkedVersion;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// An answer that stands for "refused for lack of memory" where the caller is
// told so without an exception (the factory's -1).
const char kRefused[] = "(refused: out of memory)";

// Runs `operation` once without failures, then once for every N with the N-th
// allocation failing, until a run needs fewer than N allocations.
void EveryFailure(const std::string& name, const std::function<std::string()>& operation) {
  const std::string want = operation();  // also makes whatever is made once
  if (want == kRefused) Fail(name + ": refused without any failure");
  long n = 1;
  for (;; ++n) {
    const long liveBefore = live;
    bool threw = false;
    bool wrong = false;
    std::string shown;  // a wrong answer, moved out without allocating
    {
      std::string got;
      fired = false;
      countdown = n;
      try {
        got = operation();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      countdown = 0;  // nothing below fails
      wrong = !threw && got != want && (got != kRefused || !fired);
      if (wrong) shown.swap(got);
    }
    const long leaked = live - liveBefore;  // `shown` is empty unless the run failed anyway
    const std::string at = name + ", allocation " + std::to_string(n) + " failing: ";
    if (wrong) Fail(at + "a wrong answer was reported as success:\n  got  " + shown + "\n  want " + want);
    if (leaked != 0) Fail(at + std::to_string(leaked) + " allocations leaked");
    if (!fired) {
      if (threw) Fail(at + "std::bad_alloc without a failed allocation");
      break;
    }
  }
  std::printf("%s: %ld allocations, each failing once: clean\n", name.c_str(), n - 1);
}

// A layout that takes each way of naming an element: a fixed name, a key, a
// "|" key list through a plain format and through one that Boost.Format
// renders (padding, positions: the format of the issue that once lost its
// first value under exhaustion), a variable, and OS filters.
const char kLayout[] = R"(<UpdatePatches_CacheHierarchy><FolderStruct>
  <DefaultValues><KeyValue Name="A" Value="16"/><KeyValue Name="B" Value="a"/>
    <KeyValue Name="C" Value="1234"/></DefaultValues>
  <Directory Key="MEDIAROOT"><CacheDirectoryType Type="MEDIA_ROOT"/>
    <Directory Key="A|B|C" formatString="%1$5s-%2$s-%3$-9s|%1%"><CacheDirectoryType Type="DVD_ROOT"/>
      <Directory Key="VERSION" formatString="%s.0.0"><CacheDirectoryType Type="BUILD_ROOT"/>
        <Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s">
          <CacheDirectoryType Type="SERVICEPACK_ROOT"/>
          <Directory Variable="OSNAME" checkValue="WinX64|linux-x8664">
            <File Name="version"><CacheFileType Type="VERSION_FILE"/></File>
            <File Name="BinaryInfo.xml"><CacheFileType Type="BINARY_INFO_FILE"/></File>
          </Directory>
          <Directory Name="Unix" Variable="OSNAME" checkValue="linux-x8664">
            <File Name="pkg.xml"><CacheFileType Type="BINARY_INFO_FILE"/></File>
          </Directory>
        </Directory>
      </Directory>
    </Directory>
  </Directory>
</FolderStruct></UpdatePatches_CacheHierarchy>)";

std::unique_ptr<UpdatePatches::CacheHierarchy> Decoded() {
  auto hierarchy = test_support::DecodeHierarchy(kLayout);
  if (!hierarchy) Fail("the layout does not decode");
  return hierarchy;
}

// What a log receives while this lives, kept to end an answer with: a message
// lost or changed by a failure shows. Everything it holds goes with it.
class LogLines {
 public:
  explicit LogLines(EvDebug& log) : log_(log) {
    log_.setSink([this](const char* function, int, const std::string& text) {
      text_ += function;
      text_ += ": ";
      text_ += text;
      text_ += '\n';
    });
  }
  ~LogLines() { log_.setSink(nullptr); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::string Answer(std::string result) const { return result + "\n" + text_; }

 private:
  EvDebug& log_;
  std::string text_;
};

// The matches of a path as text: element, then the key values.
std::string Described(const std::vector<OxInstallCommonUtils::PathMatch>& matches) {
  std::string text;
  for (const auto& match : matches) {
    text += "[" + match.element->position;
    for (const auto& [key, value] : match.keys) text += " " + key + "=" + value;
    text += "]";
  }
  return text;
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += "[" + path + "]";
  return text;
}

}  // namespace

int main() {
  EveryFailure("decode", [] {
    XMLDecoder decoder;
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(kLayout, nullptr));
    if (!message) return std::string("(not decoded)");
    std::string text;
    XMLEncoder().serialize(message.get(), text, true);
    return text;
  });

  // A refusal builds its reason after the parser has stopped.
  EveryFailure("refused decode", [] {
    XMLDecoder decoder;
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(
        "<UpdatePatches_CacheHierarchy>\n<FolderStruct><Directory></FolderStruct>", nullptr));
    if (message) return std::string("(decoded)");
    const RkDecodeError& error = decoder.lastError();
    return std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
  });

  for (int level : {0, 20}) {
    const std::string at = " at log level " + std::to_string(level);
    // Construction writes into its document: each run takes a fresh copy.
    const auto pristine = Decoded();
    EveryFailure("reader construction" + at, [level, &pristine] {
      std::unique_ptr<UpdatePatches::CacheHierarchy> hierarchy(
          static_cast<UpdatePatches::CacheHierarchy*>(pristine->clone().release()));
      EvDebug log(nullptr, level);
      const LogLines lines(log);
      IFolderStruct* reader = nullptr;
      const int created = CreateFolderStructReader(reader, &log, hierarchy.get(),
                                                   {{"MEDIAROOT", "/r"}}, WorkedVersion(), "/");
      if (created != 0) {
        if (reader != nullptr) return std::string("(-1 with a reader)");
        return std::string(kRefused);
      }
      std::unique_ptr<IFolderStruct, void (*)(IFolderStruct*)> owned(reader, DestroyFolderStructReader);
      std::string answer;
      for (const auto& [key, value] : reader->GetKeys()) answer += key + "=" + value + ";";
      std::string document;
      XMLEncoder().serialize(hierarchy.get(), document, true);
      return lines.Answer(answer + "\n" + document);
    });
  }
  // A reader built without failures answers the queries.
  for (int level : {0, 20}) {
    auto hierarchy = Decoded();
    EvDebug log(nullptr, level);
    IFolderStruct* reader = nullptr;
    if (CreateFolderStructReader(reader, &log, hierarchy.get(), {{"MEDIAROOT", "/r"}},
                                 WorkedVersion(), "/") != 0) {
      Fail("no reader");
    }
    const std::string at = " at log level " + std::to_string(level);
    EveryFailure("GetFolderLocation" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(reader->GetFolderLocation(UpdatePatches::SERVICEPACK_ROOT, "linux-x8664",
                                              WorkedVersion(), false));
    });
    EveryFailure("GetFileLocation by name" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(reader->GetFileLocation(std::string("pkg.xml"), "linux-x8664", WorkedVersion(), true));
    });
    EveryFailure("GetFileLocation by role" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(reader->GetFileLocation(UpdatePatches::VERSION_FILE, "WinX64", WorkedVersion(), false));
    });
    EveryFailure("GetFileLocations" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(Joined(reader->GetFileLocations(UpdatePatches::BINARY_INFO_FILE, "linux-x8664",
                                                     WorkedVersion(), false)));
    });
    EveryFailure("GetKeys" + at, [&] {
      const LogLines lines(log);
      std::string text;
      for (const auto& [key, value] : reader->GetKeys()) text += key + "=" + value + ";";
      return lines.Answer(text);
    });
    EveryFailure("GetKeyValue through Boost.Format" + at, [&] {
      const LogLines lines(log);
      auto& impl = static_cast<OxInstallCommonUtils::XmlCacheReader&>(*reader);
      OxInstallCommonUtils::sPathCalculation context;
      return lines.Answer(impl.GetKeyValue(std::vector<std::string>{"A", "B", "C"}, context,
                                     "%1$5s-%2$s-%3$-9s|%1%"));
    });
    DestroyFolderStructReader(reader);
  }
  // Paths beyond their bounds: one longer than can be opened, and the paths of
  // one query too long together, each refused with its log line.
  const std::string manyFiles = [] {
    std::string text = "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">";
    for (int i = 0; i < 300; ++i) text += "<File Key=\"L\"><CacheFileType Type=\"VERSION_FILE\"/></File>";
    return text + "</Directory></FolderStruct></UpdatePatches_CacheHierarchy>";
  }();
  const struct {
    const char* name;
    std::string layout;
    KeyMap keys;
    int level;
  } refusals[] = {
      {"a path too long", kLayout, {{"MEDIAROOT", "/" + std::string(5000, 'r')}}, 0},
      {"a path too long", kLayout, {{"MEDIAROOT", "/" + std::string(5000, 'r')}}, 20},
      {"paths too long together", manyFiles, {{"MEDIAROOT", "/r"}, {"L", std::string(4000, 'l')}}, 0},
  };
  for (const auto& refusal : refusals) {
    const auto hierarchy = test_support::DecodeHierarchy(refusal.layout);
    if (!hierarchy) Fail(std::string(refusal.name) + ": the layout does not decode");
    EvDebug log(nullptr, refusal.level);
    IFolderStruct* reader = nullptr;
    if (CreateFolderStructReader(reader, &log, hierarchy.get(), refusal.keys, WorkedVersion(), "/") != 0) {
      Fail("no reader");
    }
    const std::string at =
        std::string(", ") + refusal.name + " at log level " + std::to_string(refusal.level);
    EveryFailure("GetFileLocation" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(
          reader->GetFileLocation(UpdatePatches::VERSION_FILE, "WinX64", WorkedVersion(), false));
    });
    EveryFailure("GetFileLocations" + at, [&] {
      const LogLines lines(log);
      return lines.Answer(Joined(reader->GetFileLocations(UpdatePatches::VERSION_FILE, "WinX64",
                                                          WorkedVersion(), false)));
    });
    DestroyFolderStructReader(reader);
  }

  // The way back: compiling the layout (its formats read through the
  // formatter too), matching paths that read values several ways, and a walk.
  {
    using OxInstallCommonUtils::PathMatcher;
    const auto hierarchy = Decoded();
    const KeyMap keys = {{"MEDIAROOT", "/r"}};
    const std::vector<std::string> paths = {
        "/r/   16-a-1234     |16/11.0.0/SP16a_1234_R5/linux-x8664/version",
        "/r/   16-a-1234     |16/11.0.0/SP16a_1234_R5/Unix/pkg.xml",
        "/r/   16-a-1234     |16/*/SP16a_1234_R5/WinX64/BinaryInfo.xml"};
    EveryFailure("PathMatcher construction and Match", [&] {
      const PathMatcher matcher(*hierarchy, keys, "/");
      std::string answer;
      for (const std::string& path : paths) answer += Described(matcher.Match(path)) + "\n";
      for (const auto& unreadable : matcher.UnreadableNames()) answer += unreadable.reason + "\n";
      return answer;
    });
    const PathMatcher matcher(*hierarchy, keys, "/");
    EveryFailure("PathMatcher walk", [&] {
      PathMatcher::Cursor cursor = matcher.Start("/r/   16-a-1234     |16/11.0.0");
      PathMatcher::Cursor next;
      matcher.Step(cursor, "SP16a_1234_R5", PathMatcher::Kind::kDirectory, next);
      std::string answer = std::to_string(next.ways().size()) + " ways";
      cursor = matcher.Step(next, "linux-x8664", PathMatcher::Kind::kAny);
      answer += Described(matcher.Matches(matcher.Step(cursor, "version", PathMatcher::Kind::kFile)));
      return answer;
    });
  }
  return 0;
}
