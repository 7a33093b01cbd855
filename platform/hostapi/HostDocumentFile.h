#pragma once
// The stand-in host's document files (docs/host-document.md): records of
// the model-text syntax ("with <tag>;" then "key=value;" statements, "$"
// comment lines) describing a 3D document: components nested into
// sub-assemblies, their bodies made of primitives or of faces with edges,
// points, sketches with attributes, patterns and mates.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hostapi/HostModel.h"

namespace zq::platform {

// A malformed document: the message names the line.
class EHostDocumentError : public std::runtime_error {
 public:
  EHostDocumentError(int Line, const std::string& What);
  int Line;
};

// The document of the text; FileName is what GetFileName answers. Raises
// EHostDocumentError.
std::unique_ptr<THostModelDocument> ParseHostDocument(const std::string& Text, const std::string& FileName);

// The components of the document in the order of its model tree (each
// once).
std::vector<THostModelPart*> DocumentComponents(THostModelDocument& Doc);

// The document's text (as read into Doc) with the part file names that
// changed since (SetFileName) written into their components' "file="
// statements. False when a name cannot be written (it holds a double
// quote or a line break).
bool HostDocumentTextWithFileNames(const std::string& Text, THostModelDocument& Doc, std::string& Out);

// Mass properties of a closed triangle mesh of uniform density (lengths
// in metres): mass, centre, and the inertia tensor about the centre
// (products as tensor entries).
THostMassInertia MeshMassProperties(const std::vector<TVec3d>& Vertices,
                                    const std::vector<std::array<int, 3>>& Triangles, double Density);

}  // namespace zq::platform
