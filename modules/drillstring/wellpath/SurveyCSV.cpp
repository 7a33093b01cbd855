/*
 * Reads the stations of a survey (measured depth, inclination, azimuth) from a delimited text file
 * into a wellpath, and writes a wellpath out as such a table. Loading gathers the stations in a
 * local list and replaces the wellpath's points only once the last line is accepted, so a refused
 * file leaves them as they were. Depths are held in SI and converted at the file's edge by the
 * unit settings of the global ModuleOptions. Failures are shown as a message and returned as
 * false.
 */
#include "modules/drillstring/wellpath/SurveyCSV.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/units/Units.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The quantities of the survey's columns: dimension, SI unit, imperial unit.
struct TQuantity {
  int Dimension, SIUnit, ImperialUnit;
};
constexpr TQuantity Length{11, 51, 1011};
constexpr TQuantity Angle{17, 92, 1051};
constexpr TQuantity DoglegRate{18, 111, 1071};

// Without ModuleOptions the unit system is 1 and the settings are null, so the unit functions can
// be called before options exist.
int UnitSystem() { return ModuleOptions ? ModuleOptions->UnitSystem : 1; }
const TUnitSettings* Settings() { return ModuleOptions ? ModuleOptions->UnitSettings.get() : nullptr; }

std::string Caption(const TQuantity& q) {
  return GetUnitCaption(UnitSystem(), q.Dimension, q.SIUnit, q.ImperialUnit, Settings());
}
std::string Value(double v, const TQuantity& q) {
  return FormatValueInUnit(v, ffFixed, UnitSystem(), q.Dimension, q.SIUnit, q.ImperialUnit, Settings());
}

void ShowCSVError(int Message, const std::string& FileName) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Message), {FileName}), base::mtError, {base::mbOK}, 0,
                           false);
}

}  // namespace

bool LoadSurveyFromCSVFile(TWellpath& W, const std::string& aFileName) {
  // With an error code the check does not throw; a path that cannot be examined counts as no file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(aFileName, ec)) {
    ShowCSVError(181019, aFileName);
    return false;
  }
  TStringList Lines;
  try {
    Lines.LoadFromFile(aFileName);
  } catch (const Exception&) {
    ShowCSVError(181019, aFileName);
    return false;
  }
  if (Lines.Count() == 0) {
    ShowCSVError(181018, aFileName);
    return false;
  }
  // Only the depth is multiplied by this: with a factor of 0.3048, a 1000 in the file is held as
  // 304.8. Inclination and azimuth are taken as read.
  const double ToSI = GetUnitToSIFactor(UnitSystem(), Length.Dimension, Length.SIUnit, Length.ImperialUnit, Settings());
  struct TStation {
    double MD, Inc, Azi;
    int Line;
  };
  std::vector<TStation> Stations;
  // Returns false so that a caller can show the reason and leave in one statement. Line numbers
  // count from 1, hence the i + 1 below.
  auto refuse = [&](int Line, const std::string& Why) {
    base::ShowProgramMessage(aFileName + ", line " + std::to_string(Line) + ": " + Why, base::mtError, {base::mbOK}, 0,
                             false);
    return false;
  };
  for (int i = 0; i < Lines.Count(); ++i) {
    std::string Rest = Lines[i];
    // A field that is no number leaves its 0 here, so the fields 100, x and 45 give the station
    // 100, 0, 45.
    double v[3] = {0, 0, 0};
    bool AnyNumber = false;
    int n = 0;
    std::string Field;
    // The test of n comes first, so no fourth field is taken and further columns are ignored.
    // After the loop n is the number of fields found.
    for (; n < 3 && NextListItem(Rest, Field); ++n) {
      double x = 0;
      if (!Field.empty() && TryTextToFloat(Field, x)) {
        v[n] = x;
        AnyNumber = true;
      } else if (const std::string t = Trim(Field); !t.empty()) {
        // nan, inf or a number past the doubles: no place of a station.
        char* end = nullptr;
        // strtod also reads "nan" and "inf", and gives infinity for 1e999. The test of end demands
        // that the whole text was used: "info" stops after "inf" and stays an ordinary caption.
        const double y = std::strtod(t.c_str(), &end);
        if (end == t.c_str() + t.size() && !std::isfinite(y))
          return refuse(i + 1, "the value " + t + " is not a finite number");
      }
    }
    // Too few fields.
    if (n < 3) continue;
    if (!AnyNumber) {
      // Captions stand before the first station; among the stations such a
      // line is no part of a survey (two files joined, a damaged file).
      if (Stations.empty()) continue;
      return refuse(i + 1, "a line without numbers among the stations (after the station of line " +
                               std::to_string(Stations.back().Line) + ")");
    }
    // The stations follow the hole: each deeper than the one before.
    if (!Stations.empty() && !(v[0] * ToSI > Stations.back().MD))
      return refuse(i + 1, "the measured depth " + FloatToStr(v[0]) + " is not greater than the " +
                               FloatToStr(Stations.back().MD / ToSI) + " of the station of line " +
                               std::to_string(Stations.back().Line));
    // The depth is kept in SI, as the comparison above expects; its message divides by ToSI to
    // show the file's own unit again.
    Stations.push_back({v[0] * ToSI, v[1], v[2], i + 1});
  }
  if (Stations.empty()) return refuse(Lines.Count(), "no line holds a station (measured depth, inclination, azimuth)");
  W.SurveyPoints.fFileName = aFileName;
  W.SurveyPoints.Clear();
  for (const TStation& s : Stations) W.SurveyPoints.NewPoint(s.MD, s.Inc, s.Azi);
  // Both calls work on the complete set of points, with the calculation last.
  W.ApplyTortuosity();
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  return true;
}

// With -1 the stations themselves are written, otherwise points interpolated at whole depths. The
// first three columns are the ones the loader reads, and the caption lines hold no numbers there,
// so it skips them.
bool SaveSurveyToCSVFile(const TWellpath& W, const std::string& aFileName, const std::string& Sep,
                         bool a3DViewCSVStyle, int aApproximationType) {
  const std::string L = Caption(Length), A = Caption(Angle), D = Caption(DoglegRate);
  TStringList Lines;
  if (a3DViewCSVStyle) {
    Lines.Add("MD, INC, AZI, TVD, N+/S-, E+/W-");
    Lines.Add("(" + L + ")" + Sep + " (" + A + ")" + Sep + " (" + A + ")" + Sep + " (" + L + ")" + Sep + " (" + L +
              ")" + Sep + " (" + L + ")");
  } else {
    Lines.Add("MD (" + L + ")" + Sep + "Inc (" + A + ")" + Sep + "Azi (" + A + ")" + Sep + "TVD (" + L + ")" + Sep +
              "VSEC (" + L + ")" + Sep + "N+/S- (" + L + ")" + Sep + "E+/W- (" + L + ")" + Sep + "Dogleg (" + D +
              ")");
  }
  // The 3D view style leaves out VSEC and dogleg, matching its shorter captions.
  auto Row = [&](double MD, double Inc, double Azi, double TVD, double VSEC, double NS, double EW, double DL) {
    std::string r = Value(MD, Length) + Sep + Value(Inc, Angle) + Sep + Value(Azi, Angle) + Sep + Value(TVD, Length) +
                    Sep;
    if (!a3DViewCSVStyle) r += Value(VSEC, Length) + Sep;
    r += Value(NS, Length) + Sep + Value(EW, Length) + Sep;
    if (!a3DViewCSVStyle) r += Value(DL, DoglegRate) + Sep;
    Lines.Add(r);
  };
  const TSurveyPointList& S = W.SurveyPoints;
  if (aApproximationType == -1) {
    for (int i = 0; i < S.Count(); ++i)
      Row(S.GetMD(i), S.GetInc(i), S.GetAzi(i), S.GetTVD(i), S.GetVSEC(i), S.GetNS(i), S.GetEW(i), S.GetDogleg(i));
  } else {
    int Start = -1;
    const double Last = S.MaximalMD();
    // Steps by 1 in the SI depth, whatever unit is shown: a last depth of 1500.4 gives the rows 0
    // to 1500, and the end point itself gets none.
    for (int k = 0; double(k) <= Last; ++k) {
      double Inc = 0, Azi = 0, TVD = 0, NS = 0, EW = 0, Hor = 0, DL = 0, VSEC = 0;
      S.GetSurveyPointByMD(double(k), Start, Inc, Azi, TVD, NS, EW, Hor, DL, VSEC, aApproximationType);
      Row(double(k), Inc, Azi, TVD, VSEC, NS, EW, DL);
    }
  }
  try {
    Lines.SaveToFile(aFileName);
  } catch (const Exception& e) {
    base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  return true;
}

}  // namespace zq::modules::drillstring
