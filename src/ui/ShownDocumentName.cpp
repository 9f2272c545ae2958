#include "ui/ShownDocumentName.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include "ui/QtText.h"

namespace {

constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';
constexpr char16_t Ellipsis = u'\u2026';

// Left-to-right, right-to-left and first-strong isolate.
bool IsIsolateInitiator(char16_t unit) { return unit >= u'\u2066' && unit <= u'\u2068'; }

// Every character that ends a line: the mandatory breaks of the line-breaking rules and the
// paragraph separators of the bidirectional class B (a paragraph would also end every isolate).
bool IsLineBreak(char16_t unit) {
  return (unit >= u'\n' && unit <= u'\r') || (unit >= u'\x1C' && unit <= u'\x1E') || unit == u'\x85' ||
         unit == u'\u2028' || unit == u'\u2029';
}

// The length of the part of the name that is shown: all of it when it is short enough, else the
// longest head of at most maxUnits that ends at a character (grapheme) boundary.
std::size_t ShownLength(std::u16string_view name, std::size_t maxUnits) {
  if (name.size() <= maxUnits) {
    return name.size();
  }
  // The finder needs only the code point after the cut to judge it, not the whole name.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, ToQString(name.substr(0, maxUnits + 2)));
  finder.setPosition(static_cast<qsizetype>(maxUnits));
  if (finder.isAtBoundary()) {
    return maxUnits;
  }
  if (const qsizetype previous = finder.toPreviousBoundary(); previous > 0) {
    return static_cast<std::size_t>(previous);
  }
  // One character longer than the bound: cut between its code points.
  return QChar::isLowSurrogate(name[maxUnits]) ? maxUnits - 1 : maxUnits;
}

}  // namespace

std::u16string ShownDocumentName(std::u16string_view documentName, std::size_t maxUnits) {
  const std::size_t length = ShownLength(documentName, maxUnits);
  std::u16string shown;
  shown.reserve(length + 3);
  shown += FirstStrongIsolate;
  std::size_t openIsolates = 0;
  for (char16_t unit : documentName.substr(0, length)) {
    if (IsIsolateInitiator(unit)) {
      ++openIsolates;
    } else if (unit == PopDirectionalIsolate) {
      if (openIsolates == 0) {
        continue;  // it would close the name's own isolate
      }
      --openIsolates;
    } else if (IsLineBreak(unit)) {
      unit = u' ';
    }
    shown += unit;
  }
  shown.append(openIsolates, PopDirectionalIsolate);
  if (length < documentName.size()) {
    shown += Ellipsis;
  }
  shown += PopDirectionalIsolate;
  return shown;
}
