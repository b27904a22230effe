"""A small model of a terminal screen, enough to replay what the menus and inputs write
and see what stays on the screen: printable characters by their display width (as a
terminal that follows wcwidth draws them), automatic wrapping with the last column kept
until the next character, scrolling, CR, LF, and the CSI sequences for cursor up (A),
column (G), erase below (J) and erase in line (K); other sequences change nothing."""

import re
import unicodedata

CSI = re.compile(r"\x1b\[([0-9;?]*)([@-~])")


def width(ch):
    if unicodedata.category(ch) in ("Mn", "Me", "Cf") or 0x1160 <= ord(ch) <= 0x11FF:
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


class Screen:
    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.grid = [[""] * cols for _ in range(rows)]
        self.row = self.col = 0
        self.scrolled = []  # the rows pushed off the top, oldest first

    def _line_feed(self):
        if self.row + 1 < self.rows:
            self.row += 1
            return
        self.scrolled.append(self._text(self.grid.pop(0)))
        self.grid.append([""] * self.cols)

    def _put(self, ch):
        w = width(ch)
        if w == 0:
            if self.col > 0:
                self.grid[self.row][self.col - 1] += ch
            return
        if self.col + w > self.cols:
            self.col = 0
            self._line_feed()
        self.grid[self.row][self.col] = ch
        for extra in range(1, w):
            self.grid[self.row][self.col + extra] = None  # covered by the wide character
        self.col += w  # may equal cols: the cursor waits on the last column

    def _csi(self, params, final):
        if final not in "AGJK":
            return
        self.col = min(self.col, self.cols - 1)
        n = int(params) if params.isdigit() else 0
        if final == "A":
            self.row = max(0, self.row - max(n, 1))
        elif final == "G":
            self.col = min(max(n, 1), self.cols) - 1
        elif final == "J" and n == 0:
            self.grid[self.row][self.col:] = [""] * (self.cols - self.col)
            for r in range(self.row + 1, self.rows):
                self.grid[r] = [""] * self.cols
        elif final == "K" and n == 0:
            self.grid[self.row][self.col:] = [""] * (self.cols - self.col)

    def feed(self, text):
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == "\x1b":
                m = CSI.match(text, i)
                if m:
                    self._csi(m.group(1), m.group(2))
                    i = m.end()
                else:
                    i += 2
                continue
            if ch == "\r":
                self.col = 0
            elif ch == "\n":
                self._line_feed()
            elif ch >= " " and ch != "\x7f":
                self._put(ch)
            i += 1
        return self

    @staticmethod
    def _text(cells):
        return "".join(c or "" for c in cells).rstrip()

    def lines(self):
        """The screen's rows without trailing blanks, and without the blank rows below."""
        rows = [self._text(r) for r in self.grid]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def all_lines(self):
        """Every row ever shown: those scrolled off, then the screen."""
        return self.scrolled + self.lines()
