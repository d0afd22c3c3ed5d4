// The rows a verify or a refused join marks: matched by the file each row
// names, whatever folder the list holds it in, never by the whole path.

#include <gtest/gtest.h>

#include "join/RowMarks.h"

namespace tavrin {
namespace {

TEST(RowMarks, RowsAreMatchedByTheirFilesName) {
  const std::vector<std::string> rows = {"/media/in/movie.000", "/media/in/movie.001", "movie.002",
                                         "/elsewhere/movie.001"};
  const struct {
    const char* Label;
    std::vector<std::string> Names;
    std::vector<std::string> Marked;
  } cases[] = {
      {"one name: every row of that file", {"movie.001"}, {"/media/in/movie.001", "/elsewhere/movie.001"}},
      {"a row given without a folder", {"movie.002"}, {"movie.002"}},
      {"two names, in the list's order", {"movie.002", "movie.000"}, {"/media/in/movie.000", "movie.002"}},
      {"a path is no name", {"/media/in/movie.000"}, {}},
      {"no name", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::vector<TMarkedRow> marks;
    MarkRowsNamed(rows, c.Names, TRowMark::Missing, marks);
    std::vector<std::string> marked;
    for (const TMarkedRow& mark : marks) {
      marked.push_back(mark.Path);
      EXPECT_EQ(mark.Mark, TRowMark::Missing);
    }
    EXPECT_EQ(marked, c.Marked);
  }
  // Marks add to those already found (the damaged, then the missing).
  std::vector<TMarkedRow> marks;
  MarkRowsNamed(rows, {"movie.000"}, TRowMark::Damaged, marks);
  MarkRowsNamed(rows, {"movie.002"}, TRowMark::Missing, marks);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].Mark, TRowMark::Damaged);
  EXPECT_EQ(marks[1].Path, "movie.002");
}

}  // namespace
}  // namespace tavrin
