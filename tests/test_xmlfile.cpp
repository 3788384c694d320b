// XML file reading: mark detection, the reading paths and decoding, on files
// the tests write themselves, on FIFOs and devices, and on files of /proc.

#include <OxInstallCommonUtils/XmlFileTool.h>
#include <OxInstallCommonUtils/platform/EvDebug.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/RecordingLog.h"
#include "support/ScratchDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace OxInstallCommonUtils;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Non-ASCII on purpose: two-, three- and four-byte UTF-8 (the last two outside
// the Basic Multilingual Plane, so UTF-16 needs surrogate pairs for them).
const std::string kFriendlyName = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9D\x84\x9E \xF0\x9F\x98\x80";

std::string Document(const std::string& declaredEncoding) {
  return "<?xml version=\"1.0\" encoding=\"" + declaredEncoding + "\"?>\n"
         "<UpdatePatches_SPVersion Major=\"16\" Minor=\"1\" FriendlyName=\"" + kFriendlyName +
         "\"/>\n";
}

// Converts UTF-8 text with the C library's converter, independent of the code
// under test.
std::string ConvertFromUtf8(const std::string& text, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) throw std::runtime_error("iconv failed");
  out.resize(out.size() - outLeft);
  return out;
}

// UTF-16 LE bytes of the given units.
std::string Utf16Le(const std::vector<unsigned>& units) {
  std::string bytes;
  for (unsigned unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

using test_support::LogLine;

class XmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Decodes `path`, setting `result` to what GetXMLFromFile returned.
  std::unique_ptr<RkMessageBase> Decode(const std::string& path, bool& result) {
    RkMessageBase* message = nullptr;
    result = XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message);
    return std::unique_ptr<RkMessageBase>(message);
  }

  test_support::ScratchDirectory scratch_{"xmlfile"};
  const fs::path dir_ = scratch_.path();
  test_support::RecordingLog log_;
};

LogLine Failure(const std::string& message) { return {"GetXMLFromFile", -1, message}; }

// One fixture per byte-order mark, each holding the same document, walked by
// one loop: detection, reading into a string, and decoding end to end.
TEST_F(XmlFileTest, EachEncodingIsDetectedReadAndDecoded) {
  struct Case {
    const char* name;
    std::string mark;
    const char* encoding;  // the file's encoding for the converter; null: UTF-8 as is
    const char* declared;  // what the XML declaration says
    XmlFileType type;
    bool readable;
  };
  const Case cases[] = {
      {"utf8-bom", "\xEF\xBB\xBF", nullptr, "UTF-8", UTF8_WITH_BOM, true},
      {"utf16le-bom", "\xFF\xFE", "UTF-16LE", "UTF-16", UTF16LE_WITH_BOM, true},
      {"utf32le-bom", std::string("\xFF\xFE\0\0", 4), "UTF-32LE", "UTF-32", UTF32LE_WITH_BOM, false},
      {"no-bom", "", nullptr, "UTF-8", NO_BOM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    const std::string document = Document(c.declared);
    const std::string body = c.encoding ? ConvertFromUtf8(document, c.encoding) : document;
    const std::string path = Write(std::string(c.name) + ".xml", c.mark + body);

    EXPECT_EQ(XmlFileTool::getfiletype(path), c.type);

    std::string text = "stale";
    if (c.readable) {
      text.clear();
      EXPECT_TRUE(XmlFileTool::readfileintobuffer(path, text, c.type));
      EXPECT_EQ(text, document);  // the mark is gone, the text is UTF-8
    } else {
      EXPECT_FALSE(XmlFileTool::readfileintobuffer(path, text, c.type));
      EXPECT_EQ(text, "");
    }

    bool result = false;
    std::unique_ptr<RkMessageBase> message = Decode(path, result);
    EXPECT_EQ(result, c.readable);
    if (c.readable) {
      ASSERT_NE(message, nullptr);
      auto* version = dynamic_cast<UpdatePatches::SPVersion*>(message.get());
      ASSERT_NE(version, nullptr) << message->className();
      EXPECT_EQ(version->getint64(UpdatePatches::SPVersion::kMajor), 16);
      EXPECT_EQ(version->getint64(UpdatePatches::SPVersion::kMinor), 1);
      EXPECT_EQ(version->getstring(UpdatePatches::SPVersion::kFriendlyName), kFriendlyName);
      EXPECT_TRUE(log_.lines().empty());
    } else {
      EXPECT_EQ(message, nullptr);
      EXPECT_THAT(log_.lines(), ElementsAre(Failure("Failed to read file [" + path + "]")));
    }
  }
}

TEST_F(XmlFileTest, MarkDetectionLooksAtTheFirstFourBytesOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    XmlFileType type;
  };
  const Case cases[] = {
      {"empty", "", NO_BOM},
      {"plain xml", "<?xml version=\"1.0\"?><a/>", NO_BOM},
      {"utf-8 mark alone", "\xEF\xBB\xBF", UTF8_WITH_BOM},
      {"two bytes of the utf-8 mark", "\xEF\xBB", NO_BOM},
      {"utf-16 le mark and text", std::string("\xFF\xFE<\0", 4), UTF16LE_WITH_BOM},
      {"utf-16 be mark", std::string("\xFE\xFF\0<", 4), NO_BOM},
      {"utf-32 le mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), UTF32LE_WITH_BOM},
      // The zero fill of a short file completes FF FE to the four-byte mark.
      {"utf-16 le mark alone", "\xFF\xFE", UTF32LE_WITH_BOM},
      {"mark later in the file", " \xEF\xBB\xBF", NO_BOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlFileTool::getfiletype(Write("mark.bin", c.bytes)), c.type);
  }
}

TEST(XmlFileType, ValuesAndOffsetsAreFixed) {
  const struct {
    int value;
    int offset;
  } cases[] = {{UTF8_WITH_BOM, 3}, {UTF16LE_WITH_BOM, 2}, {UTF32LE_WITH_BOM, 4}, {NO_BOM, 0},
               {4, 0}, {-1, 0}, {100, 0}};
  EXPECT_EQ(UTF8_WITH_BOM, 0);
  EXPECT_EQ(UTF16LE_WITH_BOM, 1);
  EXPECT_EQ(UTF32LE_WITH_BOM, 2);
  EXPECT_EQ(NO_BOM, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(GetOffsetForFileType(static_cast<XmlFileType>(c.value)), c.offset);
  }
}

TEST_F(XmlFileTest, BufferHoldsTheContentAfterTheMarkAndAZeroTail) {
  struct Case {
    const char* name;
    std::string bytes;
    XmlFileType type;
    std::string content;  // what follows the mark
  };
  const Case cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBF<a/>", UTF8_WITH_BOM, "<a/>"},
      {"no mark", "<a/>", NO_BOM, "<a/>"},
      {"utf-16 mark", std::string("\xFF\xFEx\0", 4), UTF16LE_WITH_BOM, std::string("x\0", 2)},
      {"shorter than the mark", "\xEF\xBB", UTF8_WITH_BOM, ""},
      {"empty", "", NO_BOM, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("buffer.bin", c.bytes);
    std::unique_ptr<char[]> buffer(getbufferfromfile(path, c.type));
    ASSERT_NE(buffer, nullptr);
    // size + 4 bytes in all: the content, then zeros up to the end.
    const std::size_t total = c.bytes.size() + 4;
    std::string expected = c.content;
    expected.resize(total, '\0');
    EXPECT_EQ(std::string(buffer.get(), total), expected);
  }
}

TEST_F(XmlFileTest, EightBitTextEndsAtTheFirstZeroByte) {
  // What follows the zero would not decode; the reader never sees it.
  const std::string document = Document("UTF-8");
  const std::string path = Write("zero.xml", document + std::string("\0<broken", 8));

  std::string text;
  EXPECT_TRUE(XmlFileTool::readfileintobuffer(path, text, NO_BOM));
  EXPECT_EQ(text, document);

  bool result = false;
  std::unique_ptr<RkMessageBase> message = Decode(path, result);
  EXPECT_TRUE(result);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->className(), "UpdatePatches_SPVersion");
}

TEST_F(XmlFileTest, ReadingAppendsToWhatTheStringHolds) {
  const std::string utf8 = Write("a8.xml", "\xEF\xBB\xBF" "abc");
  const std::string plain = Write("a3.xml", "abc");
  const std::string utf16 = Write("a16.xml", "\xFF\xFE" + Utf16Le({'a', 'b', 'c'}));
  const std::string utf32 = Write("a32.xml", std::string("\xFF\xFE\0\0a\0\0\0", 8));
  const struct {
    const char* name;
    const std::string& path;
    XmlFileType type;
    bool result;
    const char* out;
  } cases[] = {
      {"utf-8", utf8, UTF8_WITH_BOM, true, "head:abc"},
      {"no mark", plain, NO_BOM, true, "head:abc"},
      {"utf-16", utf16, UTF16LE_WITH_BOM, true, "head:abc"},
      // A type that cannot be read replaces what was there.
      {"utf-32", utf32, UTF32LE_WITH_BOM, false, ""},
      {"out of range", plain, static_cast<XmlFileType>(9), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "head:";
    EXPECT_EQ(XmlFileTool::readfileintobuffer(c.path, out, c.type), c.result);
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(XmlFileTest, Utf16UnitsBecomeUtf8) {
  const struct {
    const char* name;
    std::string bytes;  // after the mark
    std::string utf8;
  } cases[] = {
      {"ascii", Utf16Le({'<', 'a', '/', '>'}), "<a/>"},
      {"two and three byte forms", Utf16Le({0xE9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", Utf16Le({0xD834, 0xDD1E}), "\xF0\x9D\x84\x9E"},
      {"highest code point", Utf16Le({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF"},
      {"lone high surrogate before text", Utf16Le({0xD800, 'A'}), "\xEF\xBF\xBD" "A"},
      {"lone high surrogate at the end", Utf16Le({'A', 0xD800}), "A\xEF\xBF\xBD"},
      {"lone low surrogate", Utf16Le({0xDC00, 'A'}), "\xEF\xBF\xBD" "A"},
      {"two high surrogates then a low", Utf16Le({0xD800, 0xD834, 0xDD1E}),
       "\xEF\xBF\xBD\xF0\x9D\x84\x9E"},
      {"zero unit ends the text", Utf16Le({'a', 0, 'b'}), "a"},
      // An odd byte at the end is half a unit: U+FFFD, whatever its value.
      {"odd last byte", std::string("a\0b", 3), "a\xEF\xBF\xBD"},
      {"odd last byte zero", std::string("a\0\0", 3), "a\xEF\xBF\xBD"},
      {"odd byte after a high surrogate", Utf16Le({0xD834}) + "x", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"odd byte after a zero unit", Utf16Le({'a', 0}) + "x", "a"},
      {"no text", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("u16.xml", "\xFF\xFE" + c.bytes);
    std::string out;
    EXPECT_TRUE(ReadFileIntoString<wchar_t>(path, out, UTF16LE_WITH_BOM));
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(XmlFileAppend, EightBitStopsAtZeroAndWideEncodesUtf8) {
  std::string out = "x";
  append(out, std::string("ab\0cd", 5));
  append(out, "");
  append(out, std::string_view("ef"));
  EXPECT_EQ(out, "xabef");

  const struct {
    const char* name;
    std::wstring text;
    std::string utf8;
  } cases[] = {
      {"ascii", L"abc", "abc"},
      {"code points", std::wstring{0xE9, 0x20AC, 0x1D11E}, "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
      {"pair of units", std::wstring{0xD834, 0xDD1E}, "\xF0\x9D\x84\x9E"},
      {"beyond U+10FFFF", std::wstring{0x110000, L'a'}, "\xEF\xBF\xBD" "a"},
      {"negative", std::wstring{static_cast<wchar_t>(-5)}, "\xEF\xBF\xBD"},
      {"stops at zero", std::wstring(L"ab\0cd", 5), "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string wide = "y";
    append(wide, std::wstring_view(c.text));
    EXPECT_EQ(wide, "y" + c.utf8);
  }
}

TEST_F(XmlFileTest, EmptyFileGivesEmptyTextAndNoMessage) {
  const std::string path = Write("empty.xml", "");
  EXPECT_EQ(XmlFileTool::getfiletype(path), NO_BOM);
  std::string text;
  EXPECT_TRUE(XmlFileTool::readfileintobuffer(path, text, NO_BOM));
  EXPECT_EQ(text, "");

  UpdatePatches::SPVersion sentinel;
  RkMessageBase* message = &sentinel;  // must be overwritten
  EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message));
  EXPECT_EQ(message, nullptr);
  EXPECT_THAT(log_.lines(),
              ElementsAre(Failure("Failed to unserialize XML"),
                          Failure(path + ":1:1: error: the document has no root element")));
}

TEST_F(XmlFileTest, TextThatDoesNotDecodeStoresNull) {
  const std::string path = Write("bad.xml", "\xEF\xBB\xBF<UpdatePatches_SPVersion Major=\"16\"");
  UpdatePatches::SPVersion sentinel;
  RkMessageBase* message = &sentinel;
  EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message));
  EXPECT_EQ(message, nullptr);
  EXPECT_THAT(log_.lines(),
              ElementsAre(Failure("Failed to unserialize XML"),
                          Failure(path + ":1:35: error: the document ends inside a start tag")));
}

// The failure line stays as it was; the decoder's reason follows it, placed in
// the file's text after its mark.
TEST_F(XmlFileTest, TheDecodersReasonFollowsTheFailure) {
  const std::string path = Write("reference.xml",
                                 "\xEF\xBB\xBF<UpdatePatches_SPVersion\n"
                                 "    FriendlyName=\"a&#0;b\"/>\n");
  RkMessageBase* message = nullptr;
  EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message));
  EXPECT_EQ(message, nullptr);
  EXPECT_THAT(log_.lines(),
              ElementsAre(Failure("Failed to unserialize XML"),
                          Failure(path + ":2:20: error: character reference '&#0;' names U+0000, "
                                         "which no XML text may hold")));
}

TEST_F(XmlFileTest, FilesThatCannotBeReadAreLoggedAndLeaveThePointer) {
  const std::string missing = (dir_ / "missing.xml").string();
  const std::string directory = (dir_ / "sub").string();
  fs::create_directory(directory);
  const struct {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing file", missing, ENOENT},
      {"missing directory", (dir_ / "nowhere" / "a.xml").string(), ENOENT},
      // Opens for the mark detection, but has no content to read.
      {"directory", directory, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    UpdatePatches::SPVersion sentinel;
    sentinel.setstring("FriendlyName", "untouched");
    RkMessageBase* message = &sentinel;
    EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, c.path.c_str(), &message));
    EXPECT_EQ(message, &sentinel);
    EXPECT_EQ(sentinel.getstring("FriendlyName"), "untouched");
    EXPECT_THAT(log_.lines(), ElementsAre(Failure(std::string("Exception caught in reading XML from file: ") +
                                            std::strerror(c.error))));
  }
  EXPECT_THROW(XmlFileTool::getfiletype(missing), std::runtime_error);
  EXPECT_THROW(delete[] getbufferfromfile(missing, NO_BOM), std::runtime_error);
  EXPECT_THROW(delete[] getbufferfromfile(directory, NO_BOM), std::runtime_error);
}

TEST_F(XmlFileTest, MissingArgumentsAreLoggedFailures) {
  const std::string path = Write("ok.xml", Document("UTF-8"));
  EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, nullptr, nullptr));
  EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, path.c_str(), nullptr));
  EXPECT_THAT(log_.lines(),
              ElementsAre(Failure("Exception caught in reading XML from file: no file path given"),
                          Failure("Exception caught in reading XML from file: no place given for "
                                  "the message")));
}

// A FIFO without a writer once blocked every reading function forever. Each
// of them, and every other path that is not a regular file, is refused at once.
TEST_F(XmlFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // In a child that an alarm ends after 10 s: a call that waits fails the
    // test instead of hanging it. Once none waits, the parent checks results.
    EXPECT_EXIT(
        {
          alarm(10);
          RkMessageBase* message = nullptr;
          XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message);
          std::string text;
          try {
            XmlFileTool::readfileintobuffer(path, text, NO_BOM);
          } catch (const std::exception&) {
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string refusal = path + " is not a regular file";
    log_.clear();
    UpdatePatches::SPVersion sentinel;
    RkMessageBase* message = &sentinel;
    EXPECT_FALSE(XmlFileTool::GetXMLFromFile(*log_, path.c_str(), &message));
    EXPECT_EQ(message, &sentinel);
    EXPECT_THAT(log_.lines(),
                ElementsAre(Failure("Exception caught in reading XML from file: " + refusal)));
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { XmlFileTool::getfiletype(path); },
             [&] { delete[] getbufferfromfile(path, NO_BOM); },
             [&] {
               std::string text;
               ReadFileIntoString<wchar_t>(path, text, UTF16LE_WITH_BOM);
             }}) {
      try {
        read();
        ADD_FAILURE() << "not refused";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), refusal);
      }
    }
  }
}

// Files of /proc report a size of 0 and have content: they are read to their
// end, not taken for empty.
TEST_F(XmlFileTest, FilesThatReportNoSizeAreReadToTheirEnd) {
  EXPECT_EQ(XmlFileTool::getfiletype("/proc/self/status"), NO_BOM);
  std::string status;
  EXPECT_TRUE(XmlFileTool::readfileintobuffer("/proc/self/status", status, NO_BOM));
  EXPECT_THAT(status, ::testing::StartsWith("Name:\t"));
  EXPECT_EQ(status.back(), '\n');
  // Longer than the first read's room: the buffer grows until the end.
  std::string maps;
  EXPECT_TRUE(XmlFileTool::readfileintobuffer("/proc/self/maps", maps, NO_BOM));
  std::ifstream again("/proc/self/maps");
  std::string firstLine;
  std::getline(again, firstLine);
  EXPECT_THAT(maps, ::testing::StartsWith(firstLine + "\n"));
  EXPECT_GT(maps.size(), 4096u);
  EXPECT_EQ(maps.back(), '\n');
  EXPECT_NE(maps.find("[stack]"), std::string::npos);
  // The mark's bytes are skipped as in any other file (the first line stays put;
  // the memory figures below it change from one read to the next).
  std::unique_ptr<char[]> buffer(getbufferfromfile("/proc/self/status", UTF8_WITH_BOM));
  EXPECT_THAT(std::string(buffer.get()), ::testing::StartsWith(status.substr(3, status.find('\n') - 2)));
}

}  // namespace
