// The message layer: field access, copies, decoding, encoding and refusal of
// bad documents.

#include <OxInstallCommonUtils/platform/MessageDiagnostics.h>
#include <OxInstallCommonUtils/platform/UpdatePatches.h>

#include <gtest/gtest.h>

#include "support/Layouts.h"

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using UpdatePatches::CacheHierarchy;
using UpdatePatches::Folder;
using UpdatePatches::FolderStruct;
using UpdatePatches::SPVersion;
using test_support::DecodeMessage;

// Serializes through a fresh XMLEncoder and records a test failure when serialize returns nonzero.
// The text starts empty and is returned either way, so on a refused encoding the caller gets the
// empty string.
std::string Encode(const RkMessageBase& message, bool compact = false) {
  std::string text;
  // The third argument selects compact output; the default false gives the indented form checked
  // in the encoding test.
  EXPECT_EQ(XMLEncoder().serialize(&message, text, compact), 0);
  return text;
}

// Runs `work` on a thread whose stack is 1 MB, so deep recursion fails loudly.
void OnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 1 << 20 is 1,048,576 bytes.
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer pthread_create needs; it
  // casts the argument back to the std::function and calls it.
  auto call = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // pthread_create takes a non-const void*, hence the const_cast; the callable is only called,
  // never changed. If creation fails the ASSERT returns at once and work never runs.
  ASSERT_EQ(pthread_create(&thread, &attributes, call, const_cast<std::function<void()>*>(&work)), 0);
  // Joining blocks until work finishes, so work and everything it captures outlive the thread. An
  // ASSERT inside work ends only work, not this function.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// A hierarchy whose elements nest `depth` levels, root included.
std::string NestedDocument(int depth) {
  // The root and FolderStruct make two levels and each Directory adds one, so depth 5 gives three
  // Directory elements; any depth up to 2 gives just the two outer elements.
  std::string text = "<UpdatePatches_CacheHierarchy><FolderStruct>";
  for (int i = 2; i < depth; ++i) text += "<Directory Name=\"d\">";
  // Closing tags come in a second loop, so each Directory nests inside the previous one rather
  // than standing beside it.
  for (int i = 2; i < depth; ++i) text += "</Directory>";
  return text + "</FolderStruct></UpdatePatches_CacheHierarchy>";
}

// A document the decoder refuses, with the reason and place it must give.
struct Refusal {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* name;
  std::string text;
  RkDecodeStatus code;
  // Line and column are 1-based, and columns count bytes, as the line index test shows.
  std::size_t line;
  std::size_t column;
  // Compared whole, so any rewording of a decoder message must be mirrored here.
  std::string message;
};

// One decoder serves every case, so each refusal must overwrite the code, place and message left
// by the case before.
void ExpectRefusals(XMLDecoder& decoder, const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The null second argument decodes with no observer. The unique_ptr frees a message if one
    // comes back despite the expectation.
    std::unique_ptr<RkMessageBase> message(decoder.unSerialize(c.text, nullptr));
    EXPECT_FALSE(message);
    const RkDecodeError& error = decoder.lastError();
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.message, c.message);
  }
}

// A Folder starts with every field absent; each kind of read must report absence without creating
// the field.
TEST(Messages, AbsentFieldsReadAsEmptyAndSettingMarksThemPresent) {
  Folder folder;
  EXPECT_FALSE(folder.isSet("Name"));
  // An absent string reads as an empty std::string but as a null C string, and an unknown field
  // name reads as 0 rather than failing.
  EXPECT_EQ(folder.getstring("Name"), "");
  EXPECT_EQ(folder.getcstr(Folder::kName), nullptr);
  EXPECT_EQ(folder.getint64("NoSuchField"), 0);
  EXPECT_TRUE(folder.getlistobject(Folder::kDirectory).empty());
  EXPECT_FALSE(folder.isSet(Folder::kDirectory));  // reading does not create

  // Setting an empty string still makes the field present, so getcstr then yields "" instead of
  // null.
  folder.setstring("Name", "");
  EXPECT_TRUE(folder.isSet(Folder::kName));
  EXPECT_STREQ(folder.getcstr(Folder::kName), "");
  // Fields can be addressed by name or by the generated constant interchangeably, and a second set
  // replaces the first value.
  folder.setstring(Folder::kName, "OxMedia");
  EXPECT_EQ(folder.getstring("Name"), "OxMedia");

  // Passing true creates the list, so it counts as set while still holding no elements.
  folder.getlistobject("File", true);
  EXPECT_TRUE(folder.isSet("File"));
  EXPECT_TRUE(folder.getlistobject(Folder::kFile).empty());
  // A list fetched without the create flag still accepts append, and appending makes the list
  // present.
  folder.getlistobject(Folder::kDirectory).append().setstring(Folder::kName, "child");
  EXPECT_EQ(folder.getlistobject("Directory", false).size(), 1u);
  EXPECT_EQ(folder.getlistobject(Folder::kDirectory)[0].getstring("Name"), "child");

  // A by-name list of a field that is no list reads as empty and refuses to grow.
  auto notAList = folder.getlistobject("Name", true);
  EXPECT_TRUE(notAList.empty());
  // Append on a list that stands for a non-list field throws std::invalid_argument rather than
  // writing into the string field.
  EXPECT_THROW(notAList.append(), std::invalid_argument);

  FolderStruct folderStruct;
  // A nested message field reads as null until it is asked for with create set to true.
  EXPECT_EQ(folderStruct.getObjectAccessor(FolderStruct::kValidFrom), nullptr);
  SPVersion* from = folderStruct.getObjectAccessor(FolderStruct::kValidFrom, true);
  ASSERT_NE(from, nullptr);
  EXPECT_TRUE(folderStruct.isSet("ValidFrom"));
  // Asking again for an existing nested message returns the same object, not a fresh one.
  EXPECT_EQ(folderStruct.getObjectAccessor("ValidFrom", false), from);
  from->setint64("Major", 16);
  EXPECT_EQ(folderStruct.getObjectAccessor(FolderStruct::kValidFrom)->getint64(SPVersion::kMajor), 16);

  // clear removes nested messages as well as plain fields.
  folderStruct.clear();
  EXPECT_FALSE(folderStruct.isSet(FolderStruct::kValidFrom));
}

// Takes a list of const elements, so it accepts the list of a const Folder; it collects each
// element's Name in list order.
std::vector<std::string> NamesOf(RkList<const Folder> list) {
  std::vector<std::string> names;
  for (const Folder& folder : list) names.push_back(folder.getstring(Folder::kName));
  return names;
}

TEST(Messages, ListsAreRandomAccessSequences) {
  Folder folder;
  // Appended in the order c, a, d, b, so indices 0 to 3 hold those names and the arithmetic checks
  // below can tell positions apart.
  for (const char* name : {"c", "a", "d", "b"}) {
    folder.getlistobject(Folder::kDirectory).append().setstring(Folder::kName, name);
  }
  auto list = folder.getlistobject(Folder::kDirectory);
  using Iterator = decltype(list.begin());
  // Checked at compile time: a change of iterator category breaks the build, not the run.
  static_assert(std::is_same_v<std::iterator_traits<Iterator>::iterator_category,
                               std::random_access_iterator_tag>);
  EXPECT_EQ(std::distance(list.begin(), list.end()), 4);
  // Distance is signed, so end to begin is -4.
  EXPECT_EQ(std::distance(list.end(), list.begin()), -4);
  const Iterator first = list.begin();
  Iterator it = first;
  // it[3] is the fourth element, "b"; it + 1 is "a"; 2 + it is "d"; end - 1 is "b" again.
  EXPECT_STREQ(it[3].getcstr(Folder::kName), "b");
  EXPECT_STREQ((it + 1)->getcstr(Folder::kName), "a");
  EXPECT_STREQ((2 + it)->getcstr(Folder::kName), "d");
  EXPECT_STREQ((list.end() - 1)->getcstr(Folder::kName), "b");
  // Trace: 0 + 3 = 3, minus 1 gives 2. Pre-decrement yields 1; post-decrement also yields 1 but
  // leaves it at 0, equal to first.
  it += 3;
  it -= 1;
  EXPECT_EQ(it - first, 2);
  EXPECT_EQ((--it) - first, 1);
  EXPECT_EQ((it--) - first, 1);
  EXPECT_TRUE(it == first);
  EXPECT_TRUE(first < list.end() && first <= first && list.end() > first && first >= first);
  EXPECT_FALSE(first > list.end() || first != first);

  // Standard algorithms that ask for random access: the sort moves the
  // elements themselves, the search halves the sorted range.
  const auto byName = [](const Folder& a, const Folder& b) {
    return a.getstring(Folder::kName) < b.getstring(Folder::kName);
  };
  // Sorting through the list view reorders the folder's own storage, as the read through a const
  // reference then shows.
  std::sort(list.begin(), list.end(), byName);
  // Binding a const reference selects the const overload of getlistobject, whose list type is what
  // NamesOf takes.
  const Folder& sorted = folder;
  EXPECT_EQ(NamesOf(sorted.getlistobject(Folder::kDirectory)),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  Folder key;
  key.setstring(Folder::kName, "c");
  // After sorting, the names run a, b, c, d, so lower_bound for "c" lands at index 2.
  EXPECT_EQ(std::lower_bound(list.begin(), list.end(), key, byName) - list.begin(), 2);
  std::vector<std::string> backwards;
  // first was taken before the sort and still serves as the reverse end, so sorting leaves
  // iterators into the list valid.
  for (auto r = std::make_reverse_iterator(list.end()); r != std::make_reverse_iterator(first); ++r) {
    backwards.push_back(r->getstring(Folder::kName));
  }
  EXPECT_EQ(backwards, (std::vector<std::string>{"d", "c", "b", "a"}));

  // An absent list is an empty range.
  auto none = folder.getlistobject(Folder::kFile);
  EXPECT_EQ(std::distance(none.begin(), none.end()), 0);
  EXPECT_TRUE(none.begin() == none.end());
}

TEST(Messages, ConstMessagesReadListsByName) {
  Folder folder;
  folder.getlistobject(Folder::kDirectory).append().setstring(Folder::kName, "x");
  folder.getlistobject(Folder::kDirectory).append().setstring(Folder::kName, "y");
  const RkMessageBase& view = folder;
  // Through the base class, the list is found by field name alone and its elements are typed as
  // the base.
  RkList<const RkMessageBase> directories = view.getlistobject("Directory");
  ASSERT_EQ(directories.size(), 2u);
  EXPECT_EQ(directories[1].getstring("Name"), "y");
  EXPECT_EQ(std::distance(directories.begin(), directories.end()), 2);
  // "Name" is a Folder field that is not a list and is unset here, and "NoSuchField" is no field
  // at all; all three read as an empty list and stay unset.
  for (const char* absent : {"File", "Name", "NoSuchField"}) {  // absent, no list, unknown
    SCOPED_TRACE(absent);
    EXPECT_TRUE(view.getlistobject(absent).empty());
    EXPECT_FALSE(view.isSet(absent));
  }
}

TEST(Messages, TypedUnsetRemovesEachKindOfField) {
  UpdatePatches::FolderStruct folderStruct;
  folderStruct.getObjectAccessor(FolderStruct::kValidFrom, true)->setint64(SPVersion::kMajor, 1);
  folderStruct.getlistobject(FolderStruct::kDirectory).append().setstring(Folder::kName, "d");
  // sp refers into folderStruct. ValidTo is never unset, so the reference stays good through the
  // checks.
  SPVersion& sp = *folderStruct.getObjectAccessor(FolderStruct::kValidTo, true);
  sp.setint64(SPVersion::kMajor, 2);
  sp.setstring(SPVersion::kFriendlyName, "name");
  UpdatePatches::CacheDirectoryType role;
  // role is a separate message, here only to show that unset works on an enum field.
  role.setenum(UpdatePatches::CacheDirectoryType::kType, UpdatePatches::DVD_ROOT);

  sp.unset(SPVersion::kMajor);
  sp.unset(SPVersion::kFriendlyName);
  folderStruct.unset(FolderStruct::kValidFrom);
  // Unsetting a list removes the list itself, not only its elements, so isSet is false afterwards.
  folderStruct.unset(FolderStruct::kDirectory);
  role.unset(UpdatePatches::CacheDirectoryType::kType);
  EXPECT_FALSE(sp.isSet(SPVersion::kMajor));
  EXPECT_EQ(sp.getint64(SPVersion::kMajor), 0);
  EXPECT_EQ(sp.getcstr(SPVersion::kFriendlyName), nullptr);
  EXPECT_EQ(folderStruct.getObjectAccessor(FolderStruct::kValidFrom), nullptr);
  EXPECT_TRUE(folderStruct.getlistobject(FolderStruct::kDirectory).empty());
  EXPECT_FALSE(folderStruct.isSet(FolderStruct::kDirectory));
  EXPECT_FALSE(role.isSet(UpdatePatches::CacheDirectoryType::kType));
  EXPECT_TRUE(folderStruct.isSet(FolderStruct::kValidTo));  // only what was named goes
  sp.unset(SPVersion::kMajor);  // already absent: nothing happens
  EXPECT_FALSE(sp.isSet(SPVersion::kMajor));
}

TEST(Messages, CopiesAreDeepAndAssignmentIsSafeForItself) {
  Folder original;
  original.setstring(Folder::kKey, "VERSION");
  original.getlistobject(Folder::kDirectory).append().setstring(Folder::kName, "inner");

  Folder copy(original);
  Folder assigned;
  // This Name must vanish on assignment: assignment replaces every field, not just those the
  // source holds.
  assigned.setstring(Folder::kName, "replaced");
  assigned = original;
  // clone returns the base type; the loop below casts each copy back to Folder.
  std::unique_ptr<RkMessageBase> cloned = original.clone();
  // Changing the original after all three copies exist shows that none of them shares its storage,
  // nested list elements included.
  original.getlistobject(Folder::kDirectory)[0].setstring(Folder::kName, "changed");
  original.setstring(Folder::kKey, "BUILD");

  for (const RkMessageBase* message : {static_cast<RkMessageBase*>(&copy),
                                       static_cast<RkMessageBase*>(&assigned), cloned.get()}) {
    const auto& folder = static_cast<const Folder&>(*message);
    EXPECT_STREQ(folder.getcstr(Folder::kKey), "VERSION");
    EXPECT_FALSE(folder.isSet(Folder::kName));
    EXPECT_STREQ(folder.getlistobject(Folder::kDirectory)[0].getcstr(Folder::kName), "inner");
  }
  // Self-assignment must leave every field in place.
  assigned = assigned;
  EXPECT_STREQ(assigned.getcstr(Folder::kKey), "VERSION");
  // == compares contents: copy and assigned match each other and differ from the changed original.
  EXPECT_TRUE(copy == assigned);
  EXPECT_FALSE(copy == original);
}

// Decoded documents keep their storage in one block per document; changing,
// copying and assigning such messages must behave as for messages built by hand.
TEST(Messages, DecodedMessagesChangeCopyAndAssignLikeAnyOther) {
  auto decoded = DecodeMessage(
      "<UpdatePatches_Folder Name=\"top\">"
      "<Directory Name=\"a\"><File Name=\"f\"/></Directory><Directory Name=\"b\"/>"
      "</UpdatePatches_Folder>");
  ASSERT_TRUE(decoded);
  auto& top = static_cast<Folder&>(*decoded);
  Folder& a = top.getlistobject(Folder::kDirectory)[0];
  // The source pointer points into the very storage the setter replaces, so the setter must take
  // the text before releasing the old value.
  a.setstring(Folder::kName, a.getcstr(Folder::kName));  // replaces a text with itself
  // Five appends grow the list from 2 to 7 elements. a is used afterwards, so appending must not
  // move existing elements.
  for (int i = 0; i < 5; ++i) top.getlistobject(Folder::kDirectory).append().setstring(Folder::kKey, "K");
  EXPECT_EQ(top.getlistobject(Folder::kDirectory).size(), 7u);
  // Element 1 still reads "b", so growth kept the decoded order.
  EXPECT_STREQ(top.getlistobject(Folder::kDirectory)[1].getcstr(Folder::kName), "b");

  Folder byHand;
  byHand.setstring(Folder::kName, "hand");
  // A deep copy taken before a is overwritten, checked only after the whole document is freed.
  Folder fromDecoded(a);  // a copy outlives the document
  a = byHand;             // decoded storage replaced by a copy of handmade storage
  byHand = top.getlistobject(Folder::kDirectory)[1];
  // The right-hand side contains the element being assigned, so the copy of top must be complete
  // before element 2 is replaced; element 2 then holds all seven directories.
  top.getlistobject(Folder::kDirectory)[2] = top;  // an element takes a copy of its own parent
  top.unset(Folder::kName);
  EXPECT_STREQ(a.getcstr(Folder::kName), "hand");
  EXPECT_STREQ(byHand.getcstr(Folder::kName), "b");
  EXPECT_EQ(top.getlistobject(Folder::kDirectory)[2].getlistobject(Folder::kDirectory).size(), 7u);
  // Freeing the decoded document must leave fromDecoded whole, its nested File list included.
  decoded.reset();
  EXPECT_STREQ(fromDecoded.getcstr(Folder::kName), "a");
  EXPECT_STREQ(fromDecoded.getlistobject(Folder::kFile)[0].getcstr(UpdatePatches::File::kName), "f");
}

TEST(Messages, RootElementNamesTheClass) {
  struct Case {
    const char* text;
    const char* className;
  };
  // Each root tag is the class name. The last case declares UTF-16 yet is given as UTF-8 text and
  // still decodes.
  const Case cases[] = {
      {"<UpdatePatches_CacheHierarchy/>", "UpdatePatches_CacheHierarchy"},
      {"<UpdatePatches_SPVersion Major=\"16\"/>", "UpdatePatches_SPVersion"},
      {"<UpdatePatches_FullVersion/>", "UpdatePatches_FullVersion"},
      {"<OxInstallManager_PatchInformation spVersion=\"16.1\"/>", "OxInstallManager_PatchInformation"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><UpdatePatches_FolderStruct/>", "UpdatePatches_FolderStruct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto message = DecodeMessage(c.text);
    ASSERT_TRUE(message);
    EXPECT_STREQ(message->className(), c.className);
  }
}

TEST(Messages, DecodesFieldsAndIgnoresWhatItDoesNotKnow) {
  // The unknown attribute Extra, the unknown element with a child, the unknown attribute Colour
  // and the text content are all skipped without failing the decode.
  const auto message = DecodeMessage(
      "<UpdatePatches_FullVersion Extra=\"1\">\n"
      "  <Unknown><Deeper/></Unknown>\n"
      "  <spVersion Major=\"-16\" Minor=\"1\" FriendlyName=\"A &amp; B &lt;&quot;&gt; &#x1F600;\" "
      "Timestamp=\"9223372036854775807\" Colour=\"red\">some text</spVersion>\n"
      "  <cumulativeUpdatePackVersion Number=\"2\" TransactionId=\"5678\"/>\n"
      "</UpdatePatches_FullVersion>");
  ASSERT_TRUE(message);
  auto& full = static_cast<UpdatePatches::FullVersion&>(*message);
  const SPVersion* sp = full.getObjectAccessor(UpdatePatches::FullVersion::kspVersion);
  ASSERT_NE(sp, nullptr);
  // A leading minus sign is accepted for integers.
  EXPECT_EQ(sp->getint64(SPVersion::kMajor), -16);
  // INT64_MAX, the upper bound, decodes exactly.
  EXPECT_EQ(sp->getint64("Timestamp"), INT64_MAX);
  // The predefined entities and a hexadecimal character reference are replaced by their
  // characters, the reference as its UTF-8 bytes.
  EXPECT_EQ(sp->getstring(SPVersion::kFriendlyName), "A & B <\"> \xF0\x9F\x98\x80");
  // Build appears in no attribute, so it stays unset.
  EXPECT_FALSE(sp->isSet(SPVersion::kBuild));
  // Nested messages can also be reached by name with create set to false.
  EXPECT_EQ(full.getObjectAccessor("cumulativeUpdatePackVersion", false)->getint64("TransactionId"), 5678);
}

TEST(Messages, RefusesBadDocuments) {
  // deepest sits exactly at the limit and must decode; tooDeep is one level more.
  const std::string deepest = NestedDocument(XMLDecoder::kMaxDepth);
  const std::string tooDeep = NestedDocument(XMLDecoder::kMaxDepth + 1);
  std::string tooDeepUnknown = "<UpdatePatches_CacheHierarchy>";
  // The root plus kMaxDepth unknown x elements nest kMaxDepth + 1 levels, one past the limit,
  // though only the root names a known class.
  for (int i = 0; i < XMLDecoder::kMaxDepth; ++i) tooDeepUnknown += "<x>";
  for (int i = 0; i < XMLDecoder::kMaxDepth; ++i) tooDeepUnknown += "</x>";
  tooDeepUnknown += "</UpdatePatches_CacheHierarchy>";
  struct Case {
    std::string text;
    bool decodes;
  };
  // Integer attributes accept only an optional minus and decimal digits. Empty text, a leading
  // space, a fraction and trailing letters are refused, and an enum attribute takes only its exact
  // name, not a number. 2^63 is refused while -2^63 (INT64_MIN) decodes.
  const Case cases[] = {
      {"", false},
      {"not xml", false},
      {"<UpdatePatches_SPVersion Major=\"1\">", false},                     // unclosed
      {"<UpdatePatches_SPVersion/><UpdatePatches_SPVersion/>", false},      // two roots
      {"<UpdatePatches_Nothing/>", false},
      {"<CacheHierarchy/>", false},                                         // element, not root, name
      {"<UpdatePatches_CacheDirectoryType Type=\"NO_SUCH_ROLE\"/>", false},
      {"<UpdatePatches_CacheDirectoryType Type=\"media_root\"/>", false},   // names are exact
      {"<UpdatePatches_CacheDirectoryType Type=\"1\"/>", false},
      {"<UpdatePatches_SPVersion Major=\"12a\"/>", false},
      {"<UpdatePatches_SPVersion Major=\"\"/>", false},
      {"<UpdatePatches_SPVersion Major=\" 12\"/>", false},
      {"<UpdatePatches_SPVersion Major=\"1.5\"/>", false},
      {"<UpdatePatches_SPVersion Major=\"9223372036854775808\"/>", false},  // above int64
      {"<UpdatePatches_SPVersion Major=\"-9223372036854775808\"/>", true},
      {tooDeep, false},
      {tooDeepUnknown, false},  // unknown elements count too
      {deepest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    // Only success or failure is checked here; the reasons are checked in the next test.
    EXPECT_EQ(static_cast<bool>(DecodeMessage(c.text)), c.decodes);
  }
}

// Every refusal carries its reason and place. The strictness cases (character
// references to no character, duplicate attributes, undefined entities, '<' in
// a value, text outside the root) were all accepted once, some corrupting data.
TEST(Messages, RefusalsSayWhyAndWhere) {
  std::string deep = "<UpdatePatches_CacheHierarchy><FolderStruct>\n";
  for (int i = 2; i < XMLDecoder::kMaxDepth; ++i) deep += "<Directory>";
  deep += "<Directory/>";  // level 257
  for (int i = 2; i < XMLDecoder::kMaxDepth; ++i) deep += "</Directory>";
  deep += "</FolderStruct></UpdatePatches_CacheHierarchy>";
  using S = RkDecodeStatus;
  // Columns point at the offending piece: the first byte of a bad value, the '&' of a bad
  // reference, the second copy of a duplicate name. For example, in "<UpdatePatches_SPVersion
  // Major=16/>" the tag name and space fill 25 bytes and "Major=" the next six, so the unquoted 1
  // sits at column 32. Unknown names and values carry a "did you mean" only where a close name
  // exists.
  const std::vector<Refusal> cases = {
      {"no element", "", S::NoRootElement, 1, 1, "the document has no root element"},
      {"unclosed tag",
       "<UpdatePatches_CacheHierarchy>\n  <FolderStruct>\n    <Directory Name=\"a\">\n  </FolderStruct>\n"
       "</UpdatePatches_CacheHierarchy>\n",
       S::Malformed, 4, 3, "closing tag '</FolderStruct>' does not match '<Directory>' opened at 3:5"},
      {"closing tag of nothing", "<UpdatePatches_SPVersion/>\n</UpdatePatches_SPVersion>", S::Malformed,
       2, 1, "closing tag '</UpdatePatches_SPVersion>' closes no open element"},
      {"cut off", "<UpdatePatches_SPVersion>\n  <x>", S::Malformed, 2, 5,
       "the document ends before '<x>' opened at 2:3 is closed"},
      {"cut off in a tag", "<UpdatePatches_SPVersion Major=\"16\"", S::Malformed, 1, 35,
       "the document ends inside a start tag"},
      {"unquoted value", "<UpdatePatches_SPVersion Major=16/>", S::Malformed, 1, 32,
       "malformed attribute (a name, '=' and a quoted value)"},
      {"unknown root", "<?xml version=\"1.0\"?>\n<UpdatePatches_CacheHierachy/>", S::UnknownRootElement, 2,
       1, "unknown root element 'UpdatePatches_CacheHierachy'; did you mean 'UpdatePatches_CacheHierarchy'?"},
      {"unknown role", "<UpdatePatches_CacheFileType Type=\"VERSON_FILE\"/>", S::UnknownValue, 1, 36,
       "unknown value 'VERSON_FILE' for 'Type' of 'UpdatePatches_CacheFileType'; did you mean "
       "'VERSION_FILE'?"},
      {"role in the wrong case", "<UpdatePatches_CacheDirectoryType Type=\"media_root\"/>", S::UnknownValue,
       1, 41,
       "unknown value 'media_root' for 'Type' of 'UpdatePatches_CacheDirectoryType'; did you mean "
       "'MEDIA_ROOT'?"},
      {"hexadecimal integer", "<UpdatePatches_KeyValuePair Name=\"VERSION\" Override=\"0x1\"/>", S::BadInteger,
       1, 54, "integer attribute 'Override' is '0x1', not a decimal number"},
      {"integer beyond 64 bits", "<UpdatePatches_SPVersion Major=\"9223372036854775808\"/>", S::BadInteger, 1,
       33, "integer attribute 'Major' is '9223372036854775808', beyond the 64-bit range"},
      {"too deep", deep, S::TooDeep, 2, 2795, "elements nested deeper than 256 levels"},
      {"reference to U+0000", "<UpdatePatches_SPVersion FriendlyName=\"a&#0;b\"/>", S::InvalidCharacter, 1,
       41, "character reference '&#0;' names U+0000, which no XML text may hold"},
      {"reference to a surrogate", "<UpdatePatches_SPVersion FriendlyName=\"&#xD800;\"/>",
       S::InvalidCharacter, 1, 40,
       "character reference '&#xD800;' names U+D800, a surrogate code point, not a character"},
      {"reference beyond U+10FFFF", "<UpdatePatches_SPVersion FriendlyName=\"&#x110000;\"/>",
       S::InvalidCharacter, 1, 40,
       "character reference '&#x110000;' lies beyond U+10FFFF, the last Unicode character"},
      {"reference to a noncharacter", "<UpdatePatches_SPVersion FriendlyName=\"&#xFFFE;\"/>",
       S::InvalidCharacter, 1, 40,
       "character reference '&#xFFFE;' names U+FFFE, which XML excludes as a noncharacter"},
      {"overflowing reference", "<UpdatePatches_SPVersion FriendlyName=\"&#99999999999999999999;\"/>",
       S::InvalidCharacter, 1, 40,
       "character reference '&#99999999999999999999;' lies beyond U+10FFFF, the last Unicode character"},
      {"reference without digits", "<UpdatePatches_SPVersion FriendlyName=\"&#x;\"/>", S::BadReference, 1, 40,
       "malformed character reference '&#x;'; write '&#' and decimal digits, or '&#x' and hex digits, "
       "then ';'"},
      {"reference in a number", "<UpdatePatches_SPVersion Major=\"1&#0;\"/>", S::InvalidCharacter, 1, 34,
       "character reference '&#0;' names U+0000, which no XML text may hold"},
      {"reference after a line break", "<UpdatePatches_SPVersion\n  FriendlyName=\"a\r\nb&#xD800;\"/>",
       S::InvalidCharacter, 3, 2,
       "character reference '&#xD800;' names U+D800, a surrogate code point, not a character"},
      {"duplicate attribute", "<UpdatePatches_SPVersion Major=\"1\" Minor=\"2\" Major=\"3\"/>",
       S::DuplicateAttribute, 1, 46, "attribute 'Major' appears twice on 'UpdatePatches_SPVersion'"},
      {"duplicate unknown attribute", "<UpdatePatches_SPVersion Colour=\"red\" Colour=\"blue\"/>",
       S::DuplicateAttribute, 1, 39, "attribute 'Colour' appears twice on 'UpdatePatches_SPVersion'"},
      {"duplicate in an ignored element", "<UpdatePatches_SPVersion><x a=\"1\" a=\"2\"/></UpdatePatches_SPVersion>",
       S::DuplicateAttribute, 1, 35, "attribute 'a' appears twice on 'x'"},
      {"undefined entity", "<UpdatePatches_SPVersion FriendlyName=\"&unknown;\"/>", S::UndefinedEntity, 1,
       40, "undefined entity '&unknown;'; XML predefines only &amp; &lt; &gt; &quot; &apos;"},
      {"undefined entity in text", "<UpdatePatches_SPVersion>\n  a &nbsp; b\n</UpdatePatches_SPVersion>",
       S::UndefinedEntity, 2, 5, "undefined entity '&nbsp;'; XML predefines only &amp; &lt; &gt; &quot; &apos;"},
      {"bare ampersand", "<UpdatePatches_SPVersion FriendlyName=\"A & B\"/>", S::BadReference, 1, 42,
       "'&' starts no reference; write '&amp;' for an ampersand"},
      {"raw '<' in a value", "<UpdatePatches_SPVersion FriendlyName=\"a<b\"/>", S::LessThanInAttribute, 1,
       41, "'<' in an attribute value; write '&lt;'"},
      {"raw '<' in an ignored value", "<UpdatePatches_SPVersion Colour=\"<\"/>", S::LessThanInAttribute, 1, 34,
       "'<' in an attribute value; write '&lt;'"},
      {"text after the root", "<UpdatePatches_SPVersion/>\n  trailing text\n", S::OutsideRootElement, 2, 3,
       "text after the root element 'UpdatePatches_SPVersion'"},
      {"text before the root", "stray <UpdatePatches_SPVersion/>", S::OutsideRootElement, 1, 1,
       "text before the root element"},
      {"second root", "<UpdatePatches_SPVersion/>\n<UpdatePatches_SPVersion/>", S::OutsideRootElement, 2, 1,
       "a second root element 'UpdatePatches_SPVersion' after 'UpdatePatches_SPVersion'"},
  };
  XMLDecoder decoder;
  // The check after the loop uses this same decoder.
  ExpectRefusals(decoder, cases);
  // A success clears the reason.
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize("<UpdatePatches_SPVersion/>", nullptr));
  EXPECT_TRUE(message);
  EXPECT_EQ(decoder.lastError().code, RkDecodeStatus::Ok);
  // After a success the line is 0, not 1, so 0 marks the absence of a place.
  EXPECT_EQ(decoder.lastError().line, 0u);
  EXPECT_EQ(decoder.lastError().message, "");
}

// Well-formedness in full: each of these was once decoded. A document that is
// not well-formed is refused as such even where another refusal comes first.
TEST(Messages, RefusesWhateverIsNotWellFormed) {
  const std::string r = "UpdatePatches_SPVersion";
  // open and close wrap each body in an SPVersion root whose start tag fills 25 bytes, so a body
  // starts at column 26. For example, in "<!-- a -- b -->" the first "--" after the opening falls
  // at column 33.
  const std::string open = "<" + r + ">";
  const std::string close = "</" + r + ">";
  using S = RkDecodeStatus;
  const char* const kComment = "'--' inside a comment; a comment ends at its first '--', which '>' must follow";
  const char* const kLateDeclaration =
      "an XML declaration after the start of the text; only the text's first bytes may hold one";
  // Byte-level cases: the text is read as UTF-8 whatever its declaration names, UTF-16 is refused
  // by its byte-order mark or by a leading zero byte, and a declaration is accepted only at the
  // very start. The last two cases would also fail as a bad integer or an unknown root, yet the
  // malformation is the reason reported.
  const std::vector<Refusal> cases = {
      {"'--' in a comment", open + "<!-- a -- b -->" + close, S::Malformed, 1, 33, kComment},
      {"comment ending in '--->'", open + "<!-- a --->" + close, S::Malformed, 1, 33, kComment},
      {"']]>' in text", open + "a ]]> b" + close, S::Malformed, 1, 28, "']]>' in text; write ']]&gt;'"},
      {"raw control character in a value", "<" + r + " FriendlyName=\"a\x01" "b\"/>", S::InvalidCharacter, 1, 41,
       "control character U+0001 (byte 01), which XML 1.0 does not allow; only tab, line feed and carriage "
       "return are allowed"},
      {"reference to a control character", "<" + r + " FriendlyName=\"&#1;\"/>", S::InvalidCharacter, 1, 40,
       "character reference '&#1;' names U+0001, a control character that XML 1.0 does not allow; only tab, "
       "line feed and carriage return are allowed"},
      {"raw noncharacter", open + "\xEF\xBF\xBE" + close, S::InvalidCharacter, 1, 26,
       "character U+FFFE, which XML excludes as a noncharacter"},
      {"declaration after white space", "\n<?xml version=\"1.0\"?>" + open + close, S::Malformed, 2, 1,
       kLateDeclaration},
      {"declaration twice", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>" + open + close, S::Malformed, 1, 22,
       kLateDeclaration},
      {"declaration misspelt", "<?xml VERSION=\"1.0\"?>" + open + close, S::Malformed, 1, 7,
       "malformed XML declaration; write version=\"1.0\", then optionally encoding=\"NAME\" and "
       "standalone=\"yes\" or \"no\", in that order, in lower case"},
      {"instruction named 'XML'", open + "<?XML x?>" + close, S::Malformed, 1, 26,
       "processing instruction target 'XML' is reserved: no target may be 'xml' in any letter case"},
      {"malformed internal subset", "<!DOCTYPE " + r + " [<!ELEMENT " + r + " (#PCDATA)*?>]>" + open + close,
       S::Malformed, 1, 80, "malformed element type declaration in the document type declaration"},
      {"name starting with a digit", open + "<1a/>" + close, S::Malformed, 1, 26, "'<' that starts no tag"},
      {"'<' in text", open + "1 < 2" + close, S::Malformed, 1, 28, "'<' that starts no tag"},
      {"bad attribute name", "<" + r + " .x=\"1\"/>", S::Malformed, 1, 26,
       "malformed attribute (a name, '=' and a quoted value)"},
      {"no space between attributes", "<" + r + " Major=\"1\"Minor=\"2\"/>", S::Malformed, 1, 35,
       "malformed attribute (a name, '=' and a quoted value)"},
      {"upper-case hex reference", "<" + r + " FriendlyName=\"&#X41;\"/>", S::BadReference, 1, 40,
       "malformed character reference '&#X41;'; write '&#' and decimal digits, or '&#x' and hex digits, then "
       "';'"},
      {"cut off in a comment", open + "<!-- x", S::Malformed, 1, 31, "the document ends inside a comment"},
      {"Latin-1 byte", "<" + r + " FriendlyName=\"caf\xE9\"/>", S::Malformed, 1, 43,
       "byte E9 starts no UTF-8 character; the text is read as UTF-8, whatever its XML declaration names"},
      {"encoded surrogate", open + "\xED\xA0\x80" + close, S::Malformed, 1, 26,
       "bytes ED A0 80 encode U+D800, a surrogate code point, not a character; the text is read as UTF-8, "
       "whatever its XML declaration names"},
      {"UTF-8 mark, other encoding declared",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + open + close, S::Malformed, 1, 34,
       "the text starts with a UTF-8 byte-order mark, but its XML declaration names encoding 'ISO-8859-1'"},
      {"UTF-16BE", std::string("\xFE\xFF\0<", 4), S::Malformed, 1, 1,
       "the text starts with a UTF-16BE byte-order mark (FE FF): UTF-16BE is not read"},
      {"UTF-16LE as it is", std::string("\xFF\xFE<\0", 4), S::Malformed, 1, 1,
       "the text starts with a UTF-16LE byte-order mark (FF FE): the text must be UTF-8 (a file is converted "
       "when it is read)"},
      {"UTF-16 without a mark", std::string("<\0a\0/\0>\0", 8), S::Malformed, 1, 2,
       "a zero byte at the start, as in UTF-16 or UTF-32 text without a byte-order mark: the text must be "
       "UTF-8"},
      // Malformed after a value that does not read, or under an unknown root:
      // the malformation is the reason given.
      {"malformed after a bad value", "<" + r + " Major=\"x\"><a></b>" + close, S::Malformed, 1, 39,
       "closing tag '</b>' does not match '<a>' opened at 1:36"},
      {"malformed under an unknown root", "<Nothing><a></b></Nothing>", S::Malformed, 1, 13,
       "closing tag '</b>' does not match '<a>' opened at 1:10"},
  };
  XMLDecoder decoder;
  ExpectRefusals(decoder, cases);
}

// The parser reads a long text in pieces: values and tags that cross from one
// piece to the next arrive whole, and places count from the text's start.
TEST(Messages, LongTextsDecodeWholeAndKeepTheirPlaces) {
  // 200,000 bytes of one letter, so the Name value spans several of the parser's pieces.
  const std::string value(200000, 'v');  // longer than several pieces
  std::string text = "<UpdatePatches_Folder Name=\"" + value + "\">\n";
  for (int i = 0; i < 5000; ++i) text += "  <File Name=\"file" + std::to_string(i) + "\"/>\n";
  auto message = DecodeMessage(text + "</UpdatePatches_Folder>");
  ASSERT_TRUE(message);
  // The long value arrives whole even though it crosses pieces.
  EXPECT_EQ(message->getstring("Name"), value);
  EXPECT_EQ(message->getlistobject("File").size(), 5000u);
  EXPECT_EQ(message->getlistobject("File")[4999].getstring("Name"), "file4999");

  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> refused(
      decoder.unSerialize(text + "  <File Name=\"a&b\"/>\n</UpdatePatches_Folder>", nullptr));
  EXPECT_FALSE(refused);
  EXPECT_EQ(decoder.lastError().code, RkDecodeStatus::BadReference);
  EXPECT_EQ(decoder.lastError().line, 5002u);
  EXPECT_EQ(decoder.lastError().column, 16u);
}

// What strict decoding still accepts: every well-formed reference, tab, line
// feed and carriage return as the encoder writes them, UTF-8 of every length,
// white space, comments and instructions outside the root.
TEST(Messages, WellFormedReferencesAndOutsideMarkupStillDecode) {
  // A UTF-8 byte-order mark may precede the declaration. A comment before the root and a
  // processing instruction and white space after it are all accepted. The CDATA and text content
  // feed no field, and the ten extra unknown attributes are skipped.
  const auto message = DecodeMessage(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a layout -->\n"
      "<UpdatePatches_SPVersion Major=\"&#49;6\" Minor=\"&#x32;\" "
      "FriendlyName=\"&#9;&#xA;&#xd;&#x1F600;&#65533;&apos;&quot;&gt;&lt;&amp;\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\" "
      "Timestamp=\"7\" a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" i=\"9\" j=\"&amp;\">"
      "<![CDATA[ <not> &markup; ]]>text &amp; more</UpdatePatches_SPVersion>\n<?done?>\n  \n");
  ASSERT_TRUE(message);
  // "&#49;6" is a reference to the digit 1 followed by 6, so integer values accept references and
  // read 16.
  EXPECT_EQ(message->getint64("Major"), 16);
  EXPECT_EQ(message->getint64("Minor"), 2);
  // Tab, line feed and carriage return given as references come back as themselves, lowercase hex
  // digits as in "&#xd;" are accepted, and raw multi-byte UTF-8 passes through unchanged.
  EXPECT_EQ(message->getstring("FriendlyName"),
            "\t\n\r\xF0\x9F\x98\x80\xEF\xBF\xBD'\"><&\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// A tool that reports on a document hears where each element and attribute
// lies and what the decoder passes over; the decoded message is the same.
TEST(Messages, AnObserverHearsWhereEverythingIs) {
  struct Recorder : RkDecodeObserver {
    std::vector<std::string> heard;
    // element receives the new message, its parent and the parent's field index for it. The root
    // has no parent, so its class name is recorded instead.
    void element(const RkMessageBase& message, const RkMessageBase* parent, unsigned field,
                 std::size_t offset) override {
      heard.push_back("element " + std::string(parent ? parent->classInfo().fields[field].name
                                                      : message.className()) +
                      " @" + std::to_string(offset));
    }
    void attribute(const RkMessageBase& message, unsigned field, std::size_t offset) override {
      heard.push_back("attribute " + std::string(message.classInfo().fields[field].name) + " @" +
                      std::to_string(offset));
    }
    void ignored(const RkMessageBase& owner, Ignored kind, std::string_view name,
                 std::size_t offset) override {
      // The expected strings below fix the order of Ignored's values as element, attribute, text;
      // this array is indexed by that value.
      static const char* const kinds[] = {"element", "attribute", "text"};
      heard.push_back(std::string("ignored ") + kinds[static_cast<int>(kind)] + " '" +
                      std::string(name) + "' in " + owner.className() + " @" + std::to_string(offset));
    }
  };
  // Offsets are bytes from 0. "<UpdatePatches_Folder " is 22 bytes, so Name is at 22, and Name="a"
  // plus a space bring Colour to 31. After the '>' at 43 and "\n  ", File starts at 47 and its
  // Name at 53. The text at 63 is reported with an empty name. Extra at 67 is reported once, and
  // its child x not at all.
  const std::string text =
      "<UpdatePatches_Folder Name=\"a\" Colour=\"red\">\n"
      "  <File Name=\"f\"/>text<Extra><x/></Extra>\n"
      "</UpdatePatches_Folder>";
  Recorder recorder;
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> observed(decoder.unSerialize(text, recorder));
  ASSERT_TRUE(observed);
  // In document order: an element, its attributes, then what it holds.
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{
                                "element UpdatePatches_Folder @0",
                                "attribute Name @22",
                                "ignored attribute 'Colour' in UpdatePatches_Folder @31",
                                "element File @47",
                                "attribute Name @53",
                                "ignored text '' in UpdatePatches_Folder @63",
                                "ignored element 'Extra' in UpdatePatches_Folder @67",
                            }));
  // Observing does not change the result: the message equals one decoded without an observer.
  EXPECT_TRUE(*observed == *DecodeMessage(text));
}

// Positions: lines counted from 1, columns in bytes from 1.
TEST(Messages, LineIndexFindsLineAndColumn) {
  // Bytes: a at 0, b at 1, line breaks at 2, 5 and 6, c at 3, d at 4, a two-byte character at 7
  // and 8, and x at 9.
  const RkLineIndex index("ab\ncd\n\n\xC3\xA9x");
  const struct {
    std::size_t offset, line, column;
  } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 3}, {6, 3, 1}, {7, 4, 1}, {9, 4, 3}, {20, 4, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const RkTextPosition at = index.at(c.offset);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
  }
  EXPECT_EQ(RkLineIndex("").at(0).line, 1u);
}

// A suggestion only for a likely misspelling: letter case aside, a third of
// the letters at most changed, added, dropped or swapped.
TEST(Messages, ClosestNameSuggestsOnlyLikelyMisspellings) {
  const std::vector<std::string_view> attributes = {"Name", "Key", "Variable", "checkValue",
                                                    "formatString"};
  const std::vector<std::string_view> roles = {"VERSION_FILE", "BINARY_INFO_FILE", "DVDINFO_FILE"};
  const struct {
    const char* name;
    const std::vector<std::string_view>& candidates;
    const char* closest;
  } cases[] = {
      {"Nmae", attributes, "Name"},            // two letters swapped
      {"formatstring", attributes, "formatString"},  // letter case
      {"FORMATSTRING", attributes, "formatString"},
      {"Varable", attributes, "Variable"},     // a letter dropped
      {"Keys", attributes, "Key"},             // one added
      {"VERSON_FILE", roles, "VERSION_FILE"},
      {"DVDINFOFILE", roles, "DVDINFO_FILE"},
      {"Colour", attributes, ""},              // nothing near
      {"Nm", attributes, ""},                  // half of a short name is too much
      {"Name", attributes, ""},                // already valid
      {"", attributes, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RkClosestName(c.name, c.candidates), c.closest);
  }
  // Of equally near candidates, one that matches letter case wins, else the first.
  EXPECT_EQ(RkClosestName("Fil", {"fill", "File"}), "File");
  EXPECT_EQ(RkClosestName("Fil", {"Fill", "File"}), "Fill");
  // One added letter to a 64-letter name is well within a third, yet no suggestion comes, so
  // length alone rules these names out.
  EXPECT_EQ(RkClosestName(std::string(65, 'a'), {std::string_view(std::string(64, 'a'))}), "");
}

// Entities are never expanded: a document type declaration that declares one
// is refused at once, before anything could refer to it (so no nesting of
// entities costs anything), and so is a reference that only an unread
// external part of the document type could satisfy. That is policy, not
// malformation, and the reason says so.
TEST(Messages, EntitiesOfTheDocumentTypeAreRefusedAsPolicy) {
  const std::string r = "UpdatePatches_SPVersion";
  // Forty levels of ten references each: 10^39 copies of "ha" if expanded.
  std::string laughs = "<!DOCTYPE " + r + " [<!ENTITY a0 \"ha\">";
  // Entity a(i) holds ten references to a(i-1), for i from 1 to 39.
  for (int i = 1; i < 40; ++i) {
    std::string value;
    for (int k = 0; k < 10; ++k) value += "&a" + std::to_string(i - 1) + ";";
    laughs += "<!ENTITY a" + std::to_string(i) + " \"" + value + "\">";
  }
  // Both an attribute and the text content refer to the top entity, a39.
  laughs += "]><" + r + " FriendlyName=\"&a39;\">&a39;</" + r + ">";
  const char* const kUnread =
      "' to an entity that only an unread part of the document type could declare; entities are never "
      "expanded";
  const RkDecodeStatus policy = RkDecodeStatus::DtdEntity;
  const std::vector<Refusal> cases = {
      {"general entity", "<!DOCTYPE " + r + " [\n  <!ENTITY boom \"expanded\">]><" + r + " FriendlyName=\"&boom;\"/>",
       policy, 2, 3, "the document type declares entity 'boom'; entities are never expanded, so a document that declares "
             "one is not read"},
      {"parameter entity", "<!DOCTYPE " + r + " [<!ENTITY % p \"<!ENTITY q 'x'>\">%p;]><" + r + "/>", policy, 1, 36,
       "the document type declares entity '%p'; entities are never expanded, so a document that declares one "
       "is not read"},
      {"nested entities", laughs, policy, 1, 36,
       "the document type declares entity 'a0'; entities are never expanded, so a document that declares one "
       "is not read"},
      {"reference in text", "<!DOCTYPE " + r + " SYSTEM \"x.dtd\"><" + r + ">a &nbsp; b</" + r + ">", policy, 1, 77,
       std::string("reference '&nbsp;") + kUnread},
      {"reference in a value", "<!DOCTYPE " + r + " SYSTEM \"x.dtd\"><" + r + " FriendlyName=\"a&nbsp;\"/>", policy,
       1, 90, std::string("reference '&nbsp;") + kUnread},
  };
  XMLDecoder decoder;
  ExpectRefusals(decoder, cases);
  // An external document type alone is not read, and nothing needs it.
  EXPECT_TRUE(DecodeMessage("<!DOCTYPE " + r + " SYSTEM \"x.dtd\"><" + r + " FriendlyName=\"&amp;\"/>"));
}

// A non-validating processor applies what the internal subset declares about
// attributes: defaults, and white space collapsed in tokens. A default is
// reported at its element's place, having none of its own.
TEST(Messages, AttributeDeclarationsOfTheInternalSubsetApply) {
  struct Recorder : RkDecodeObserver {
    std::vector<std::string> heard;
    // Only offsets are kept: the element's own, and each attribute's with its field name.
    void element(const RkMessageBase&, const RkMessageBase*, unsigned, std::size_t offset) override {
      heard.push_back("element @" + std::to_string(offset));
    }
    void attribute(const RkMessageBase& message, unsigned field, std::size_t offset) override {
      heard.push_back(std::string(message.classInfo().fields[field].name) + " @" + std::to_string(offset));
    }
    void ignored(const RkMessageBase&, Ignored, std::string_view, std::size_t) override {}
  };
  // The ATTLIST gives Major a default of "16" and declares FriendlyName as NMTOKENS. Its value
  // therefore loses leading and trailing white space and has inner runs collapsed to one space: "
  // a   b " becomes "a b".
  const std::string text =
      "<!DOCTYPE UpdatePatches_SPVersion [<!ATTLIST UpdatePatches_SPVersion Major CDATA \"16\" "
      "FriendlyName NMTOKENS #IMPLIED>]>\n<UpdatePatches_SPVersion FriendlyName=\"  a   b \"/>";
  Recorder recorder;
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize(text, recorder));
  ASSERT_TRUE(message) << decoder.lastError().message;
  EXPECT_EQ(message->getint64("Major"), 16);
  EXPECT_EQ(message->getstring("FriendlyName"), "a b");
  // The element starts at byte 120, right after the declaration line, and FriendlyName follows 25
  // bytes later at 145. The default Major comes after the attributes written in the tag and
  // carries the element's offset.
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{"element @120", "FriendlyName @145", "Major @120"}));
}

// The decoder lets nothing pass through the parser: what an observer throws
// reaches the caller as thrown, and the decoder serves the next document.
TEST(Messages, WhatAnObserverThrowsReachesTheCaller) {
  struct Thrower : RkDecodeObserver {
    void element(const RkMessageBase&, const RkMessageBase* parent, unsigned, std::size_t) override {
      // The root arrives with a null parent and passes; the first File child throws.
      if (parent != nullptr) throw std::runtime_error("stop here");
    }
    void attribute(const RkMessageBase&, unsigned, std::size_t) override {}
    void ignored(const RkMessageBase&, Ignored, std::string_view, std::size_t) override {}
  };
  Thrower thrower;
  XMLDecoder decoder;
  // The exception leaves unSerialize with its own type, not wrapped in a decode failure.
  EXPECT_THROW(decoder.unSerialize("<UpdatePatches_Folder><File/><File/></UpdatePatches_Folder>", thrower),
               std::runtime_error);
  // This root has no children, so nothing throws; the same decoder must still be usable after the
  // exception.
  std::unique_ptr<RkMessageBase> message(decoder.unSerialize("<UpdatePatches_Folder/>", thrower));
  EXPECT_TRUE(message);
}

TEST(Messages, DeepestDocumentDecodesCopiesEncodesAndDiesOnASmallStack) {
  // Everything runs on the 1 MB thread, so decoding, cloning, encoding, comparing and destroying
  // the deepest allowed document must all fit in that stack.
  OnSmallStack([] {
    auto message = DecodeMessage(NestedDocument(XMLDecoder::kMaxDepth));
    ASSERT_TRUE(message);
    std::unique_ptr<RkMessageBase> copy = message->clone();
    const std::string text = Encode(*copy);
    EXPECT_TRUE(*copy == *message);
    // Resetting here frees the deep trees on the small stack too, not at the lambda's end.
    copy.reset();
    message.reset();
    // The encoded deepest document is within the limit and decodes again.
    EXPECT_TRUE(DecodeMessage(text));
    // Far deeper than the limit: refused without running out of stack.
    EXPECT_FALSE(DecodeMessage(NestedDocument(200000)));
  });
}

TEST(Messages, EncodesAttributesThenChildrenInDeclaredOrder) {
  Folder folder;
  // Set in the reverse of output order: checkValue first, then Name.
  folder.setstring(Folder::kcheckValue, "a|b");
  folder.setstring(Folder::kName, "x&y<\"z\">\tline\nnext");
  // CacheDirectoryType is appended before File but written after it, so output follows declared
  // field order, not insertion order.
  folder.getlistobject(Folder::kCacheDirectoryType).append().setenum(
      UpdatePatches::CacheDirectoryType::kType, UpdatePatches::DVD_ROOT);
  folder.getlistobject(Folder::kFile).append().setstring(UpdatePatches::File::kName, "version");
  folder.getlistobject(Folder::kDirectory, true);  // present but empty: nothing to write
  // Default output has a declaration line and a four-space indent. &, <, " and > are written as
  // entities, tab and line feed as &#9; and &#10;, and children with no content as self-closing
  // tags.
  EXPECT_EQ(Encode(folder),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<UpdatePatches_Folder Name=\"x&amp;y&lt;&quot;z&quot;&gt;&#9;line&#10;next\" "
            "checkValue=\"a|b\">\n"
            "    <File Name=\"version\"/>\n"
            "    <CacheDirectoryType Type=\"DVD_ROOT\"/>\n"
            "</UpdatePatches_Folder>\n");
  // The compact form decodes back equal to the original.
  const auto again = DecodeMessage(Encode(folder, true));
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again == folder);  // an empty list equals an absent one
}

TEST(Messages, EncodingRefusesWhatCouldNotBeDecodedAgain) {
  std::string text = "unchanged";
  XMLEncoder encoder;
  // A null message is refused with -1.
  EXPECT_EQ(encoder.serialize(nullptr, text, false), -1);
  UpdatePatches::CacheFileType role;
  // setint64 on the enum field stores a number no role name matches, so there is no name to write.
  role.setint64("Type", 999);  // no role has this value
  EXPECT_EQ(encoder.serialize(&role, text, false), -1);
  Folder deep;
  Folder* at = &deep;
  // Chains kMaxDepth Directories under the root, one level past what the decoder accepts.
  for (int i = 0; i < XMLDecoder::kMaxDepth; ++i) at = &at->getlistobject(Folder::kDirectory).append();
  EXPECT_EQ(encoder.serialize(&deep, text, false), -1);
  // After every refusal the output string is left as it was, with no partial text.
  EXPECT_EQ(text, "unchanged");
}

// XML 1.0 has no way to write U+0001: the encoder writes a reference, which
// the decoder refuses. No decoded text holds such a character.
TEST(Messages, ControlCharactersEncodeButDoNotDecodeAgain) {
  Folder folder;
  // The literal is split so the hex escape stops after \x01; otherwise 'b' would be read as part
  // of the escape.
  folder.setstring(Folder::kName, "a\x01" "b");
  const std::string text = Encode(folder, true);
  // Compact output is searched rather than compared whole.
  EXPECT_NE(text.find("Name=\"a&#1;b\""), std::string::npos) << text;
  XMLDecoder decoder;
  std::unique_ptr<RkMessageBase> again(decoder.unSerialize(text, nullptr));
  EXPECT_FALSE(again);
  EXPECT_EQ(decoder.lastError().code, RkDecodeStatus::InvalidCharacter);
}

TEST(Messages, VersionMessagesSurviveEncodeThenDecode) {
  UpdatePatches::FullVersion full;
  SPVersion* sp = full.getObjectAccessor(UpdatePatches::FullVersion::kspVersion, true);
  // Every integer field is set to -7, so negative values are checked through encoding and
  // decoding.
  for (const char* field : {"Major", "Minor", "RevisionId", "TransactionId", "Version", "ReleaseId",
                            "Build", "Timestamp"}) {
    sp->setint64(field, -7);
  }
  // A quote, an ampersand and a trailing carriage return must all come back exactly.
  sp->setstring(SPVersion::kFriendlyName, "Service Pack 16 \"a\" & more\r");
  full.getObjectAccessor(UpdatePatches::FullVersion::kcumulativeUpdatePackVersion, true)
      ->setint64(UpdatePatches::UpdatePack::kNumber, 2);
  OxInstallManager::PatchInformation patch;
  // PatchInformation fields are set by name only.
  patch.setstring("spVersion", "16.1");
  patch.setint64("transactionID", 1234);
  for (const RkMessageBase* message : {static_cast<const RkMessageBase*>(&full),
                                       static_cast<const RkMessageBase*>(&patch)}) {
    const auto again = DecodeMessage(Encode(*message));
    ASSERT_TRUE(again);
    // == through the base compares the decoded message with its source, field by field.
    EXPECT_TRUE(*again == *message);
  }
}

}  // namespace
