/*
 * Keeps, for one end of a part, the number of the pipe that carries the joint, and turns it into a
 * pipe on request. Pipe asks PipeIndex, which first calls Lower, so a number left too high after
 * pipes were removed is corrected at the next read. Assign, EqualTo and the XML methods use the
 * stored number without that correction. The two derived classes differ in their tag, caption and
 * Index.
 */
#include "modules/drillstring/string/ToolJoint.h"

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Part.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

TDSPartToolJoint::TDSPartToolJoint(TDSPart* aPart) : Part(aPart) {
  if (Part && Part->PipeCount() > 0) SetPipe(Part->Pipes().GetPipe(0));
}

// With three pipes a stored 5 becomes 2; with no pipes it becomes -1, for which Pipe returns
// nullptr.
void TDSPartToolJoint::Lower() {
  if (!Part) return;
  while (fPipeIndex > Part->PipeCount() - 1) --fPipeIndex;
}

int TDSPartToolJoint::PipeIndex() {
  if (!Part) return -1;
  Lower();
  return fPipeIndex;
}

void TDSPartToolJoint::SetPipeIndex(int Value) {
  fPipeIndex = Value;
  Lower();
}

TDSPipe* TDSPartToolJoint::Pipe() {
  if (!Part) return nullptr;
  const int i = PipeIndex();
  return i >= 0 && i < Part->PipeCount() ? Part->Pipes().GetPipe(i) : nullptr;
}

void TDSPartToolJoint::SetPipe(const TDSPipe* Value) {
  if (!Value || !Value->Owner()) return;
  fPipeIndex = Value->Owner()->IndexOf(Value);
}

std::string TDSPartToolJoint::DetailedCaption() {
  const TDSPipe* p = Pipe();
  return Caption + ": " + (p ? p->Caption() : std::string("(not defined)"));
}

// Part is not copied: the joint stays with its own part, and the copied number is fitted to that
// part's pipes at the next read.
void TDSPartToolJoint::Assign(const TDSPartToolJoint& aSource) {
  Index = aSource.Index;
  fPipeIndex = aSource.fPipeIndex;
  Caption = aSource.Caption;
}

bool TDSPartToolJoint::EqualTo(const TDSPartToolJoint& aSource) const {
  return Index == aSource.Index && fPipeIndex == aSource.fPipeIndex && Caption == aSource.Caption;
}

void TDSPartToolJoint::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(XMLTagName));
  AddXMLString(aDoc, n, "Caption", Caption);
  AddXMLInteger(aDoc, n, "PipeIndex", fPipeIndex);
}

void TDSPartToolJoint::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), XMLTagName)) return;
  ReadXMLString(Caption, aRoot, "Caption");
  ReadXMLInteger(fPipeIndex, aRoot, "PipeIndex");
}

TDSLowerToolJoint::TDSLowerToolJoint(TDSPart* aPart) : TDSPartToolJoint(aPart) {
  XMLTagName = "LowerToolJoint";
  Caption = base::LocalisedStrings(181356);
  Index = 0;
}

TDSUpperToolJoint::TDSUpperToolJoint(TDSPart* aPart) : TDSPartToolJoint(aPart) {
  XMLTagName = "UpperToolJoint";
  Caption = base::LocalisedStrings(181357);
  Index = 1;
}

}  // namespace zq::modules::drillstring
