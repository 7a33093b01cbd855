#pragma once
// Elements as model text: an element of a model alone or as a component
// (with its graphic object and every graphic object that one includes),
// preceded by the identifiers they use; the clipboard and element files
// take that text. Meshes are written into the text while it is made, so
// that the text stands alone.

#include <string>

#include "model/elements/BasicElement.h"
#include "model/object/ZQCustomObject.h"

namespace zq::shell {

// The copy kinds of the Edit items and the component bar's copy buttons
// (their Tag).
enum TElementCopyKind : int { ckClipboard = 0, ckFile = 1, ckFileAsComponent = 2, ckClipboardAsComponent = 3 };

inline bool CopiesToClipboard(int Kind) { return Kind == ckClipboard || Kind == ckClipboardAsComponent; }
inline bool CopiesAsComponent(int Kind) { return Kind == ckFileAsComponent || Kind == ckClipboardAsComponent; }

// Whether the element can go as a component: a visual element with a
// graphic object.
bool CanCopyAsComponent(const model::TBasicElement* Element);

// The model text of Element of Model (see the file's comment). A graphic
// object is always written with the graphic objects it includes; with
// AsComponent an element with a graphic object is preceded by that object
// and its included ones, and its graphic-object index in the text points
// into them. The element in the model keeps its own index.
std::string ElementCopyText(model::TZQCustomObject& Model, model::TBasicElement& Element, bool AsComponent);

// The whole model as component text.
std::string ModelComponentText(model::TZQCustomObject& Model);

// The file name proposed for an element: its name with every ':' as '_'.
std::string ElementFileName(const std::string& ElementName);

// Writes Text to FileName; an existing file is overwritten only after Yes
// to message 224. False when nothing was written.
bool WriteElementFile(const std::string& FileName, const std::string& Text);

}  // namespace zq::shell
