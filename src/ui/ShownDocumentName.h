#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most UTF-16 code units of a document name that the prompt shows. The label (225 x 120)
// shows a few hundred characters at most, and shaping a character grows faster than its length:
// one letter with a thousand combining marks paints in about 2 ms, with a million in about 8 s.
inline constexpr std::size_t MaxShownDocumentNameUnits = 1000;

// The document name as it goes into the prompt text, of at most maxUnits UTF-16 code units of
// the name. The name is the print job's title, which any printing program chooses, so it may
// neither reorder nor push aside the prompt's own words, nor make a paint of the label slow:
// - Beyond maxUnits it is cut at the end of a character (of a code point when a single character
//   is longer) and followed by an ellipsis.
// - Every line break in it (of any kind) shows as a space: the prompt's words stay together and
//   the name cannot start lines of its own that read as the prompt's.
// - It is an isolated run (first-strong isolate ... pop directional isolate), so that the
//   bidirectional controls in it act only inside it. Whatever would end that run early is
//   neutralised: isolates that the name leaves open are closed at its end, and closing isolates
//   without an opening one in the name are left out.
std::u16string ShownDocumentName(std::u16string_view documentName,
                                 std::size_t maxUnits = MaxShownDocumentNameUnits);
