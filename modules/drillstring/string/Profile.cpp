/*
 * Stores a string's diameter profile as parallel arrays, one entry per section, and names section
 * and reamer kinds. Uniform and blade sections both pass through AddSection, which appends to all
 * five arrays at once. The free functions pick localised captions by number or hand file words to
 * the converters declared with the pipe section.
 */
#include "modules/drillstring/string/Profile.h"

#include "base/LocalisedStrings.h"

namespace zq::modules::drillstring {

void TDSProfile::SetCount(int Value) {
  if (Value < 0) return;
  // All five are resized together because Count() reads only fEndDFB and stands for the rest.
  for (auto* v : {&fStartID, &fStartOD, &fEndID, &fEndOD, &fEndDFB}) v->resize(size_t(Value), 0.0f);
}

void TDSProfile::AddSection(float aStartID, float aStartOD, float aEndID, float aEndOD, float aLength) {
  if (aLength == 0) return;
  // Running sum from the bit: lengths 10 and 5 give ends 10 and 15.
  const float end = fEndDFB.empty() ? aLength : fEndDFB.back() + aLength;
  fStartID.push_back(aStartID);
  fStartOD.push_back(aStartOD);
  fEndID.push_back(aEndID);
  fEndOD.push_back(aEndOD);
  fEndDFB.push_back(end);
}

void TDSProfile::AddUniformSection(float aID, float aOD, float aLength) { AddSection(aID, aOD, aID, aOD, aLength); }

void TDSProfile::AddBladeSection(float aID, float aOD, float aCD, float aLength, const TDSABladeSectionGeometry*) {
  // A length of 2 adds two entries of 1 each, so Count() grows by two.
  AddSection(aID, aOD, aID, aCD, aLength / 2);
  AddSection(aID, aCD, aID, aOD, aLength / 2);
}

std::string SectionTypeCaption(TDSPipeSectionType aType) {
  switch (aType) {
    case pstUniform: return base::LocalisedStrings(181219);
    case pstBlade: return base::LocalisedStrings(181220);
    case pstReamer: return base::LocalisedStrings(183726);
    case pstProfiled: return base::LocalisedStrings(181221);
    default: return {};
  }
}

std::string ReamerTypeText(TDSReamerType aType, bool aLocalised) {
  // The listed cases keep a value outside the enum from reaching the converter; it gives empty
  // text.
  if (!aLocalised) {
    switch (aType) {
      case drtRollerReamer:
      case drtExpandableReamer:
      case drtFixedBlades:
      case drtHoleOpener: return ReamerTypeToString(aType);
      default: return {};
    }
  }
  switch (aType) {
    case drtRollerReamer: return base::LocalisedStrings(183727);
    case drtExpandableReamer: return base::LocalisedStrings(183728);
    case drtFixedBlades: return base::LocalisedStrings(183729);
    case drtHoleOpener: return base::LocalisedStrings(183730);
    default: return {};
  }
}

TDSReamerType ReamerTypeFromText(const std::string& aText) { return StringToReamerType(aText); }

std::string ReamingDirectionText(TReamingDirection aDirection) { return ReamingDirectionToString(aDirection); }

TReamingDirection ReamingDirectionFromText(const std::string& aText) { return StringToReamingDirection(aText); }

}  // namespace zq::modules::drillstring
