#pragma once
// The older line form of pictures: a text of statements ended by ';',
// without records. Header words start objects ("object ...") and elements
// ("polygon", "bar", ...; "empty" starts none, "end" ends the text);
// statements "key = value" set the current object or element. A line whose
// first non-blank character is '$' is a comment, an empty line is skipped,
// and the end of the lines reads as "end;". Braces protect their content
// from ';' (the braces themselves become blanks); after a "vertices" or
// "faces" key a '{' opens a block of data lines, one vertex or face a line,
// up to the line holding the '}'.
//
// Graphic object files of this form (their first line no "with" statement)
// and the "images" block of older model texts are read through it.

#include <cstdint>

#include "base/ReadUtil.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

// The error codes of the reader.
enum : int32_t {
  ogBadIndex = 1,     // bad profile or axis type, vertex index or smoothing value
  ogEmptyKey = 2,     // a statement "= value"
  ogBadReal = 3,      // a real (or an imported vertex coordinate) that does not convert
  ogBadVector = 4,    // not three texts separated by two commas
  ogBadKey = 7,       // a key the element's kind does not take (also a key with nothing to go to)
  ogBadHeader = 8,    // an unknown header word (also an element header before any object)
  ogBadFaceKind = 11, // "poly" followed by other than 0, 1 or 2
  ogBadInteger = 12,  // an integer, yes/no or name that does not convert
  ogBadCount = 13     // a count that is negative or does not convert
};

// Reads the graphic objects of the text Lines from line LineIndex on into
// List: every object a new TGraphicObject of Owner (which may be null)
// appended to List and named by its 1-based position there plus NameBase
// (the objects a model reads aside for its own list are named by their
// place in that list), its elements
// new TGraphicElement objects of Owner named "GE1", "GE2", ... The lines
// read are emptied; LineIndex is left at the first line not read (the line
// that keeps the text after "end;" when there is some). The result is the
// error code, 0 when the text was read; on an error List is emptied (also
// of the objects it held before) and the reading stops at once.
int32_t ReadGraphicElementsFromText(model::TZQCustomObject* Owner, model::TGrObList& List, base::TTextLines& Lines,
                                    int& LineIndex, int32_t NameBase = 0);

}  // namespace zq::graphics
