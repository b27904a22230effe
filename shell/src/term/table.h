// Fixed-width text tables for the listing commands. A cell with a width is padded on the
// right to that many characters of its visible text (code points, never bytes, and
// styling never counts); a longer value is kept whole and pushes the rest of its line
// right. The padding belongs to the cell, so it carries the cell's style.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/style.h"

namespace zun::term {

struct Column {
  std::string header;
  // None: the cell is written as it is (the last column of a table).
  std::optional<std::size_t> width;
};

// The piece padded on the right with spaces to `width` characters.
Styled pad_cell(Styled cell, std::size_t width);

// Two spaces, then the cells separated by two spaces, each padded to its column.
// Cells beyond the columns are written unpadded.
std::string table_row(const std::vector<Column>& columns, const std::vector<Styled>& cells);

// The header row: every header dimmed and padded like a cell.
std::string table_header(const std::vector<Column>& columns);

// Two spaces and `width` box-drawing characters "─", dimmed.
std::string rule_line(std::size_t width);

}  // namespace zun::term
