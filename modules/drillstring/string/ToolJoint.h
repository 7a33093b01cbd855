#pragma once
// The two tool joints of a drill-string part, the threaded ends by which it
// is screwed to its neighbours: which pipe of the part carries each, and a
// caption. The stored pipe index is corrected lazily: reading it lowers an
// index beyond the part's pipes to the last pipe and keeps the result.

#include <string>

#include "modules/drillstring/XMLUtils.h"

namespace zq::modules::drillstring {

class TDSPart;
class TDSPipe;

class TDSPartToolJoint {
 public:
  explicit TDSPartToolJoint(TDSPart* aPart);
  virtual ~TDSPartToolJoint() = default;
  TDSPartToolJoint(const TDSPartToolJoint&) = delete;
  TDSPartToolJoint& operator=(const TDSPartToolJoint&) = delete;

  std::string XMLTagName = "Tooljoint";
  int Index = 0;  // 0 lower, 1 upper
  TDSPart* Part;
  std::string Caption;

  // -1 without part; else the stored index lowered to the last pipe.
  int PipeIndex();
  void SetPipeIndex(int Value);
  // None without part or without a pipe at PipeIndex.
  TDSPipe* Pipe();
  // Takes the pipe's index in its part; none changes nothing.
  void SetPipe(const TDSPipe* Value);
  int StoredPipeIndex() const { return fPipeIndex; }
  bool IsUpperToolJoint() const { return Index == 1; }
  std::string DetailedCaption();

  void Assign(const TDSPartToolJoint& aSource);
  bool EqualTo(const TDSPartToolJoint& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  // Reads only an element named XMLTagName (letter case ignored).
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  int fPipeIndex = 0;
  void Lower();
};

class TDSLowerToolJoint : public TDSPartToolJoint {
 public:
  explicit TDSLowerToolJoint(TDSPart* aPart);
};

class TDSUpperToolJoint : public TDSPartToolJoint {
 public:
  explicit TDSUpperToolJoint(TDSPart* aPart);
};

}  // namespace zq::modules::drillstring
