#include "console/Canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

std::string rowOf(const Canvas& canvas, int row) {
  const auto bytes = canvas.characters(row);
  return {bytes.begin(), bytes.end()};
}

// Bytes are cells, whatever their value: none acts, and a write past the row's end is cut
// there, never wrapping onto the next row; writes outside the canvas change nothing.
TEST(Canvas, WritesBytesAsCellsCutAtTheRowsEnd) {
  Canvas canvas(3, 10, 0x1F);
  canvas.write(1, 7, std::string("AB\r\n\a\fCD", 8), 0x1E);
  canvas.fill(2, 9, 5, '-', 0x70);
  canvas.write(3, 11, "X", 0x1E);
  canvas.write(0, 1, "X", 0x1E);
  canvas.fill(4, 1, 3, 'X', 0x1E);
  canvas.paint(3, 2, 2, 0x4F);

  EXPECT_EQ(rowOf(canvas, 1), std::string("      AB\r\n", 10));
  EXPECT_EQ(rowOf(canvas, 2), "        --");
  EXPECT_EQ(rowOf(canvas, 3), "          ");
  EXPECT_EQ(canvas.cell(1, 10).attribute, 0x1E);
  EXPECT_EQ(canvas.cell(1, 6).attribute, 0x1F);
  EXPECT_EQ(canvas.cell(2, 10).attribute, 0x70);
  EXPECT_EQ(canvas.cell(3, 1).attribute, 0x1F);
  EXPECT_EQ(canvas.cell(3, 2).attribute, 0x4F);
  EXPECT_EQ(canvas.cell(3, 3).attribute, 0x4F);
  EXPECT_EQ(canvas.cell(3, 4).attribute, 0x1F);
}

// A new size blanks every cell and keeps the cursor on the canvas.
TEST(Canvas, ResizeBlanksAndKeepsTheCursorInside) {
  Canvas canvas(40, 132, 0x1F);
  canvas.write(40, 130, "XYZ", 0x1E);
  canvas.showCursor(40, 132, CursorShape::block);
  canvas.resize(25, 80, 0x07);
  EXPECT_EQ(canvas.rows(), 25);
  EXPECT_EQ(canvas.columns(), 80);
  EXPECT_EQ(rowOf(canvas, 25), std::string(80, ' '));
  EXPECT_EQ(canvas.cell(25, 80).attribute, 0x07);
  EXPECT_TRUE(canvas.cursorVisible());
  EXPECT_EQ(canvas.cursorRow(), 25);
  EXPECT_EQ(canvas.cursorColumn(), 80);
}

}  // namespace
}  // namespace qm
