/*
 * Lays out table rows as text: each cell is sanitized, padded to its column's width and appended
 * to a `Line`, which renders its style. Headers take the same path as data cells, so both line up.
 */
#include "term/table.h"

#include <utility>

#include "term/print.h"
#include "zun/terminal_text.h"
#include "zun/unicode.h"

namespace zun::term {

Styled pad_cell(Styled cell, std::size_t width) {
  const std::size_t chars = unicode::char_count(cell.text).value;
  // With width 5, "abc" gains two spaces. The test also keeps the unsigned subtraction from
  // wrapping when the text is longer than the column.
  if (chars < width) cell.text.append(width - chars, ' ');
  return cell;
}

std::string table_row(const std::vector<Column>& columns, const std::vector<Styled>& cells) {
  Line line;
  line << "  ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line << "  ";
    const bool has_width = i < columns.size() && columns[i].width.has_value();
    // Sanitized before it is padded, so that the width counts each replacement as the
    // one character it shows.
    Styled cell = cells[i];
    if (!is_terminal_safe(cell.text)) cell.text = sanitize_for_terminal(cell.text);
    line << (has_width ? pad_cell(std::move(cell), *columns[i].width) : cell);
  }
  return line.str();
}

std::string table_header(const std::vector<Column>& columns) {
  std::vector<Styled> cells;
  cells.reserve(columns.size());
  for (const Column& column : columns) cells.push_back(styled(column.header).dim());
  return table_row(columns, cells);
}

std::string rule_line(std::size_t width) {
  std::string bar;
  // The bar character takes three bytes in UTF-8.
  bar.reserve(width * 3);
  for (std::size_t i = 0; i < width; ++i) bar += "─";
  return (Line() << "  " << styled(bar).dim()).str();
}

}  // namespace zun::term
