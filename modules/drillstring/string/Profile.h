#pragma once
// The diameter profile of a drill string: its sections from the bit up, each
// with the inner and outer diameters at its start and end and the distance
// from the bit to its end (single precision, as drawings and hydraulics read
// them); and the names of the section kinds, reamer types and reaming
// directions.

#include <string>
#include <vector>

#include "modules/drillstring/string/PipeSection.h"

namespace zq::modules::drillstring {

class TDSProfile {
 public:
  explicit TDSProfile(void* aDrillstring = nullptr) : Drillstring(aDrillstring) {}
  void* Drillstring;  // the drill string the profile belongs to (not owned)

  int Count() const { return int(fEndDFB.size()); }
  // A negative count is ignored; kept entries stay, new ones are 0.
  void SetCount(int Value);
  void Clear() { SetCount(0); }
  // Nothing for a length of 0; the end distance adds up the lengths.
  void AddSection(float aStartID, float aStartOD, float aEndID, float aEndOD, float aLength);
  void AddUniformSection(float aID, float aOD, float aLength);
  // Two halves: the outer diameter from aOD to aCD and back.
  void AddBladeSection(float aID, float aOD, float aCD, float aLength,
                       const TDSABladeSectionGeometry* aBladeGeometry = nullptr);
  // The entry, or 0 outside [0, Count).
  float GetStartID(int Index) const { return At(fStartID, Index); }
  float GetStartOD(int Index) const { return At(fStartOD, Index); }
  float GetEndID(int Index) const { return At(fEndID, Index); }
  float GetEndOD(int Index) const { return At(fEndOD, Index); }
  float GetEndDFB(int Index) const { return At(fEndDFB, Index); }

 private:
  std::vector<float> fStartID, fStartOD, fEndID, fEndOD, fEndDFB;
  static float At(const std::vector<float>& v, int i) { return i >= 0 && i < int(v.size()) ? v[size_t(i)] : 0.0f; }
};

// The localised caption of a section kind; empty for another value.
std::string SectionTypeCaption(TDSPipeSectionType aType);
// The word of a reamer type in files ("RollerReamer", "ExpandableReamer",
// "FixedBlades", "HoleOpener"), or its localised caption.
std::string ReamerTypeText(TDSReamerType aType, bool aLocalised);
// Any of the four words, letter case ignored; another text is a roller
// reamer.
TDSReamerType ReamerTypeFromText(const std::string& aText);
std::string ReamingDirectionText(TReamingDirection aDirection);
TReamingDirection ReamingDirectionFromText(const std::string& aText);

}  // namespace zq::modules::drillstring
