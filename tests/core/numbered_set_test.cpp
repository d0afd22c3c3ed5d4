// Numbered sets found from one piece, their common origin, and the order in
// which numbers count by value.
#include "text/NumberOrder.h"
#include "sets/NumberedSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// ---- ParseNumberedPiece ----------------------------------------------------

struct TParseCase {
  const char* Path;
  bool Numbered;
  const char* Stem;
  // The value of the digits, so "big.000" gives 0 and "big.1473" gives 1473.
  std::int64_t Number;
  // Digits written, leading zeros included, so "x.0012" keeps 4 while its Number is 12.
  int Digits;
};

// gtest finds this PrintTo by argument lookup, so failure messages name the path instead of
// dumping the struct's bytes.
void PrintTo(const TParseCase& c, std::ostream* os) { *os << c.Path; }

class ParseTest : public ::testing::TestWithParam<TParseCase> {};

// A piece is a path whose text after its last dot, with no separator after that dot, is three or
// more decimal digits: "/d/movie.avi.012" gives stem "/d/movie.avi", number 12 and 3 digits. Two
// digits, letters, nothing after the dot and a run of 19 digits are all refused, and the 0xff byte
// shows the stem is taken as raw bytes.
TEST_P(ParseTest, ThreeOrMoreDigitsAfterTheLastDot) {
  const TParseCase& c = GetParam();
  TNumberedPiece piece;
  // ASSERT ends the row on a wrong yes or no, so the fields of a path that was refused are never
  // compared.
  ASSERT_EQ(ParseNumberedPiece(c.Path, piece), c.Numbered);
  if (!c.Numbered) return;
  EXPECT_EQ(piece.Stem, c.Stem);
  EXPECT_EQ(piece.Number, c.Number);
  EXPECT_EQ(piece.Digits, c.Digits);
}

INSTANTIATE_TEST_SUITE_P(
    NumberedSet, ParseTest,
    ::testing::Values(TParseCase{"/d/big.000", true, "/d/big", 0, 3},
                      TParseCase{"/d/big.1473", true, "/d/big", 1473, 4},
                      TParseCase{"/d/movie.avi.012", true, "/d/movie.avi", 12, 3},
                      TParseCase{"x.0012", true, "x", 12, 4},
                      TParseCase{"/d/bad\xff.001", true, "/d/bad\xff", 1, 3},
                      TParseCase{"/d/big.12", false, "", 0, 0},          // two digits: no piece
                      TParseCase{"/d/big.mp3", false, "", 0, 0},
                      TParseCase{"/d/big.00a", false, "", 0, 0},
                      TParseCase{"/d/big.", false, "", 0, 0},
                      TParseCase{"/d/big", false, "", 0, 0},
                      TParseCase{"/d.000/big", false, "", 0, 0},         // the dot is the folder's
                      TParseCase{"/d/big.1234567890123456789", false, "", 0, 0}));  // 19 digits

// ---- SetStemOf ---------------------------------------------------------------

TEST(SetStemOf, TheSourcesFileNameWithoutItsExtension) {
  // Only the last path component is kept and everything from its last dot on is dropped, so
  // "archive.tar.gz" gives "archive.tar" and ".profile" gives an empty stem.
  const struct {
    const char* Source;
    const char* Stem;
  } rows[] = {
      {"/data/movie.avi", "movie"},
      {"movie.avi", "movie"},
      {"/data/archive.tar.gz", "archive.tar"},  // only the last extension goes
      {"/data/a.b.c.d", "a.b.c"},
      {"/data/README", "README"},                // no extension: the whole name
      {"/home/My.Files/README", "README"},       // a dot of the folder is no extension
      {"/home/My.Files/notes.txt", "notes"},
      {"/home/me/.profile", ""},                 // the extension is the whole name
      {"/data/abc.", "abc"},
      {"/data/\xe5\x8b\x95\xe7\x94\xbb.mp4", "\xe5\x8b\x95\xe7\x94\xbb"},  // the bytes as they are
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Source);
    EXPECT_EQ(SetStemOf(row.Source), row.Stem);
  }
}

// ---- NumberedSet -------------------------------------------------------------

struct TSetCase {
  const char* Label;
  std::vector<std::string> Files;  // what exists, in /d
  // The piece the user picked, relative to /d; the set is searched from it.
  std::string Chosen;
  // The expected set, in ascending number order.
  std::vector<std::string> Want;
};

void PrintTo(const TSetCase& c, std::ostream* os) { *os << c.Label; }

class SetTest : public ::testing::TestWithParam<TSetCase> {};

// NumberedSet gets the chosen path and an existence callback and returns the unbroken run holding
// it, starting at .000 or, failing that, at .001. A chosen piece not reachable from that start, or
// a path that is not numbered, comes back alone: with big.000–003 and big.005–007, choosing
// big.006 yields just big.006.
TEST_P(SetTest, WholeRunFromZeroOrOne) {
  const TSetCase& c = GetParam();
  std::set<std::string> files;
  for (const std::string& name : c.Files) files.insert("/d/" + name);
  std::vector<std::string> asked;
  // Each probe is recorded so the check below can bound how many existence questions the search
  // made.
  const auto exists = [&](const std::string& path) {
    asked.push_back(path);
    return files.count(path) > 0;
  };
  std::vector<std::string> want;
  for (const std::string& name : c.Want) want.push_back("/d/" + name);
  EXPECT_EQ(NumberedSet("/d/" + c.Chosen, exists), want);
  // Never more questions than the set and the search for its start and end need.
  EXPECT_LE(asked.size(), want.size() + 8);
}

// "a.000".."a.NNN" as names.
std::vector<std::string> Run(const std::string& stem, int first, int last, int width = 3) {
  std::vector<std::string> names;
  // Numbers shorter than width are zero-padded and longer ones written in full, so Run("big", 0,
  // 1473) ends with big.1000 through big.1473.
  for (int n = first; n <= last; ++n) names.push_back(NumberedPieceName(stem, n, width));
  return names;
}

// Joins two name lists; the rows use it to build runs with gaps or with a second stem.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// In the padding row, x.0000–x.0011 sit next to x.000 and x.001, and choosing x.0010 must return
// only the four-digit names, so the set keeps the chosen piece's width. In the row after it,
// x.1000 has no leading zero, yet the set still runs from x.0001.
INSTANTIATE_TEST_SUITE_P(
    NumberedSet, SetTest,
    ::testing::Values(
        TSetCase{"from the middle, whole set from .000", Run("big", 0, 12), "big.005", Run("big", 0, 12)},
        TSetCase{"from .001 when there is no .000", Run("big", 1, 4), "big.003", Run("big", 1, 4)},
        TSetCase{"stops at the first gap", Plus(Run("big", 0, 3), Run("big", 5, 7)), "big.001", Run("big", 0, 3)},
        TSetCase{"chosen after a gap: alone", Plus(Run("big", 0, 3), Run("big", 5, 7)), "big.006", {"big.006"}},
        TSetCase{"no .000 or .001: alone", Run("big", 2, 5), "big.004", {"big.004"}},
        TSetCase{"past a thousand in numeric order", Run("big", 0, 1473), "big.1000", Run("big", 0, 1473)},
        TSetCase{"four-digit padding keeps its width", Plus(Run("x", 0, 11, 4), {"x.000", "x.001"}), "x.0010",
                 Run("x", 0, 11, 4)},
        TSetCase{"unpadded wide number of a four-digit set", Run("x", 1, 1001, 4), "x.1000", Run("x", 1, 1001, 4)},
        TSetCase{"other stems do not mix", Plus(Run("a", 0, 2), Run("b", 0, 5)), "a.000", Run("a", 0, 2)},
        TSetCase{"a lone piece is a set of one", {"big.000"}, "big.000", {"big.000"}},
        TSetCase{"no numbered piece: alone", {"notes.txt", "notes.000"}, "notes.txt", {"notes.txt"}}));

// The stem is matched byte for byte: the third file differs from the stem only in the bytes where
// 0xff stands, so it belongs to no set and the result stops at .001.
TEST(NumberedSet, BytesOfTheStemStayAsTheyAre) {
  const std::string stem = "/d/bad\xff";
  const std::set<std::string> files = {stem + ".000", stem + ".001", "/d/bad\xef\xbf\xbd.002"};
  const auto exists = [&](const std::string& path) { return files.count(path) > 0; };
  EXPECT_EQ(NumberedSet(stem + ".001", exists), (std::vector<std::string>{stem + ".000", stem + ".001"}));
}

// ---- NumberedSetAddition -----------------------------------------------------

struct TAdditionCase {
  const char* Label;
  std::vector<std::string> Files;  // what exists, in /d
  std::vector<std::string> List;   // already in the join list
  std::string Chosen;
  std::vector<std::string> Checksums;  // names of the set's .sha256 file
  // Paths expected to be added to the list, in set order.
  std::vector<std::string> Add;
  // Pieces expected to be reported as absent.
  std::vector<std::string> Missing;
};

void PrintTo(const TAdditionCase& c, std::ostream* os) { *os << c.Label; }

class AdditionTest : public ::testing::TestWithParam<TAdditionCase> {};

std::vector<std::string> InD(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back("/d/" + name);
  return paths;
}

// NumberedSetAddition takes the chosen piece, the paths already listed, the existence callback and
// the names in the set's checksum file. It returns the run from the set's start up to its first
// gap, minus listed paths, and the missing pieces. Unlike NumberedSet, a choice past a gap still
// yields the run from the start: choosing five.004 adds five.000 and five.001 and reports
// five.002.
TEST_P(AdditionTest, SkipsListedPiecesAndNamesWhatIsMissing) {
  const TAdditionCase& c = GetParam();
  const std::vector<std::string> files = InD(c.Files);
  const std::set<std::string> disk(files.begin(), files.end());
  const auto exists = [&](const std::string& path) { return disk.count(path) > 0; };
  // Listed paths are compared as full /d paths, while the checksum names are passed as bare file
  // names.
  const TSetAddition addition = NumberedSetAddition("/d/" + c.Chosen, InD(c.List), exists, c.Checksums);
  EXPECT_EQ(addition.Add, InD(c.Add));
  EXPECT_EQ(addition.Missing, InD(c.Missing));
}

// Removes every copy of name, opening a gap in a run.
std::vector<std::string> Without(std::vector<std::string> names, const std::string& name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  return names;
}

// Without a checksum file a gap is reported only when a later piece exists past it: g.004 is
// missing because g.010 exists, but b.000–b.999 with nothing after reports nothing. A missing
// start is .000 when .001 is absent too, while o.001 with no o.000 is a valid start. With a
// checksum file, every listed name not on disk is missing (c.002 and c.004), yet Add still stops
// at the first gap, and the set ends at the file's last name even when c.006 and c.007 exist.
INSTANTIATE_TEST_SUITE_P(
    NumberedSet, AdditionTest,
    ::testing::Values(
        TAdditionCase{"whole set", Run("v", 0, 4), {}, "v.002", {}, Run("v", 0, 4), {}},
        TAdditionCase{"a listed piece is not added twice", Run("v", 0, 4), {"v.000"}, "v.000", {}, Run("v", 1, 4), {}},
        TAdditionCase{"everything listed already", Run("v", 0, 2), Run("v", 0, 2), "v.001", {}, {}, {}},
        TAdditionCase{"a gap: up to it, and its first number", Without(Run("five", 0, 4), "five.002"), {}, "five.000",
                      {}, Run("five", 0, 1), {"five.002"}},
        TAdditionCase{"chosen after the gap", Without(Run("five", 0, 4), "five.002"), {}, "five.004", {},
                      Run("five", 0, 1), {"five.002"}},
        TAdditionCase{"a wide gap found ahead", Plus(Run("g", 0, 3), Run("g", 10, 12)), {}, "g.000", {}, Run("g", 0, 3),
                      {"g.004"}},
        TAdditionCase{"the set's start missing", Run("s", 2, 5), {}, "s.004", {}, {}, {"s.000"}},
        TAdditionCase{"from .001, a gap: its own number", Plus(Run("o", 1, 2), Run("o", 4, 5)), {}, "o.001", {},
                      Run("o", 1, 2), {"o.003"}},
        TAdditionCase{"past a thousand, the gap at 1000", Run("b", 0, 999), {}, "b.500", {}, Run("b", 0, 999), {}},
        TAdditionCase{"no numbered piece: itself", {"notes.txt"}, {}, "notes.txt", {}, {"notes.txt"}, {}},
        TAdditionCase{"checksum file: every missing piece named", Without(Without(Run("c", 0, 5), "c.002"), "c.004"),
                      {"c.000"}, "c.001", Run("c", 0, 5), {"c.001"}, {"c.002", "c.004"}},
        TAdditionCase{"checksum file: the set ends where it says", Run("c", 0, 7), {}, "c.000", Run("c", 0, 5),
                      Run("c", 0, 5), {}}));

// ---- CommonSetOrigin ---------------------------------------------------------

struct TOriginCase {
  const char* Label;
  std::vector<std::string> Paths;
  const char* Folder;
  const char* Name;
};

void PrintTo(const TOriginCase& c, std::ostream* os) { *os << c.Label; }

class OriginTest : public ::testing::TestWithParam<TOriginCase> {};

// An origin is found only when every path parses as a numbered piece of one stem in one folder,
// with a nonempty name before the digits; any mismatch or an empty list gives three empty strings.
// Name keeps inner extensions such as "m.avi", and Stem must equal the stem parsed from the first
// path.
TEST_P(OriginTest, OneStemOrNothing) {
  const TOriginCase& c = GetParam();
  const TSetOrigin origin = CommonSetOrigin(c.Paths);
  EXPECT_EQ(origin.Name, c.Name);
  EXPECT_EQ(origin.Folder, c.Folder);
  // A nonempty expected name marks a row where an origin is found.
  if (*c.Name) {
    TNumberedPiece piece;
    ASSERT_TRUE(ParseNumberedPiece(c.Paths.front(), piece));
    EXPECT_EQ(origin.Stem, piece.Stem);
  } else {
    EXPECT_EQ(origin.Stem, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    NumberedSet, OriginTest,
    ::testing::Values(
        TOriginCase{"one set in any order", {"/d/big.002", "/d/big.000", "/d/big.1000"}, "/d", "big"},
        TOriginCase{"a double extension stays in the name", {"/d/m.avi.000", "/d/m.avi.001"}, "/d", "m.avi"},
        TOriginCase{"one piece", {"/big.000"}, "/", "big"},
        TOriginCase{"two stems", {"/d/big.000", "/d/bag.001"}, "", ""},
        TOriginCase{"two folders", {"/d/big.000", "/e/big.001"}, "", ""},
        TOriginCase{"one row not numbered", {"/d/big.000", "/d/big.txt"}, "", ""},
        TOriginCase{"no name before the digits", {"/d/.000", "/d/.001"}, "", ""},
        TOriginCase{"empty list", {}, "", ""},
        // Folders the system doesn't know are compared by their text, with
        // "." steps and doubled separators taken out.
        TOriginCase{"one folder spelled with ./ and //", {"/nowhere/d/big.000", "/nowhere/d/./big.001",
                                                          "/nowhere//d/big.002"}, "/nowhere/d", "big"},
        TOriginCase{"a step up is another text", {"/nowhere/d/big.000", "/nowhere/e/../d/big.001"}, "", ""}));

// ---- CompareNumbersByValue --------------------------------------------------------

int CaseInsensitive(std::string_view a, std::string_view b) {
  // Bytes are compared after tolower and the shorter string comes first on a tie; the cast to
  // unsigned char keeps bytes above 0x7f from reaching tolower as negative values, which is
  // undefined behaviour.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Fixes the text order to CaseInsensitive, so each row needs only its two strings.
int Compare(std::string_view a, std::string_view b) { return CompareNumbersByValue(a, b, CaseInsensitive); }

struct TOrderCase {
  const char* A;
  const char* B;
  int Want;
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.A << " vs " << c.B; }

class OrderTest : public ::testing::TestWithParam<TOrderCase> {};

// Digit runs compare by numeric value and the text around them by the given order, left to right:
// "v1.10.2" follows "v1.9.30" because 10 > 9. "007" and "7" have equal values, so their text
// decides and "007" comes first. Digit runs longer than 64 bits still compare by value. The rows
// expect exactly -1, 0 or 1.
TEST_P(OrderTest, NumbersByValueTextByTheGivenOrder) {
  const TOrderCase& c = GetParam();
  EXPECT_EQ(Compare(c.A, c.B), c.Want);
  EXPECT_EQ(Compare(c.B, c.A), -c.Want);  // antisymmetric
}

INSTANTIATE_TEST_SUITE_P(
    NumberOrder, OrderTest,
    ::testing::Values(TOrderCase{".999", ".1000", -1}, TOrderCase{"data.999", "data.1000", -1},
                      TOrderCase{"p9.bin", "p10.bin", -1}, TOrderCase{"big.000", "big.001", -1},
                      TOrderCase{"Big.010", "big.9", 1},      // case does not count, the number does
                      TOrderCase{"a.001", "B.000", -1},       // the text before the number first
                      TOrderCase{"abc", "abc1", -1}, TOrderCase{"x", "5", 1},
                      TOrderCase{"v1.10.2", "v1.9.30", 1}, TOrderCase{"007", "7", -1},  // equal values: the text decides
                      TOrderCase{"12345678901234567890123", "12345678901234567890124", -1},  // longer than 64 bits
                      TOrderCase{"same", "SAME", 0}));

// Names from data.1473 down to data.000 are first sorted as plain text, which puts .1000 between
// .100 and .101, then stable-sorted by value; the result must be 0 to 1473 in order.
TEST(NumberOrder, ThousandsSortInNumericOrder) {
  std::vector<std::string> names;
  for (int n = 1473; n >= 0; --n) names.push_back(NumberedPieceName("data", n, 3));
  std::sort(names.begin(), names.end());  // text order: .100 .1000 .1001 ... .101
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
  // ASSERT stops at the first misplaced name instead of reporting every later index that shifted
  // with it.
  for (int n = 0; n <= 1473; ++n) ASSERT_EQ(names[static_cast<std::size_t>(n)], NumberedPieceName("data", n, 3));
}

// The comparison also accepts UTF-16 views; with a plain code-unit comparator for the text, a
// non-ASCII character before the numbers still leaves .999 ahead of .1000.
TEST(NumberOrder, WorksOnUtf16) {
  const auto binary = [](std::u16string_view a, std::u16string_view b) { return a.compare(b); };
  EXPECT_EQ(CompareNumbersByValue(std::u16string_view(u"表.999"), std::u16string_view(u"表.1000"), binary), -1);
}

}  // namespace
}  // namespace tavrin
