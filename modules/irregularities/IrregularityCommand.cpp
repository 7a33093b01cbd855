/*
 * Parses KEY=VALUE items into a request, then checks that request against the extension of the
 * output file, runs a track generator and writes the result. The request is passed on by value, so
 * a vehicle kind filled in from the extension stays inside the generating call. Requests that do
 * not fit the file are refused before any shared state is touched. During generation two shared
 * hooks, the message handler and the phase seed source, point at local variables, and both are put
 * back before the call returns.
 */
#include "modules/irregularities/IrregularityCommand.h"

#include <cmath>
#include <filesystem>

#include "base/Messages.h"
#include "modules/irregularities/IrregularityFiles.h"
#include "modules/irregularities/TrackGenerator.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::irregularities {

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Extension(const std::string& FileName) {
  return Lower(std::filesystem::path(FileName).extension().string());
}

}  // namespace

// Items are applied in order, so a later one overrides an earlier one. Parsing stops at the first
// bad item, and whatever came before it stays stored in Request.
bool ParseIrregularityOptions(const std::vector<std::string>& Items, TIrregularityRequest& Request, std::string& Error) {
  TSpectrumSettings& s = Request.Settings;
  for (const std::string& item : Items) {
    const size_t eq = item.find('=');
    // Without '=' the position is npos and the whole item becomes the key; the test below then
    // rejects it.
    const std::string key = Lower(Trim(item.substr(0, eq)));
    const std::string value = eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1));
    const std::string v = Lower(value);
    auto bad = [&](const std::string& Why) {
      Error = "--irr=" + item + ": " + Why;
      return false;
    };
    double number = 0;
    const bool isNumber = TryTextToFloat(value, number);
    int32_t integer = 0;
    const bool isInteger = TryStrToInt(value, integer);
    if (eq == std::string::npos || value.empty()) return bad("KEY=VALUE expected");
    if (key == "kind") {
      // The index found here is cast straight to TVehicleTypeIrr, so the list must keep the order
      // of the enumerators.
      const char* names[5] = {"loco", "car", "monorail", "tracked", "none"};
      int k = -1;
      for (int i = 0; i < 5; ++i)
        if (v == names[i]) k = i;
      if (k < 0) return bad("the kind is loco, car, monorail, tracked or none");
      s.VehicleType = TVehicleTypeIrr(k);
      Request.KindGiven = true;
    } else if (key == "spectrum") {
      if (v == "fra")
        s.SpectrumType = scFRA;
      else if (v == "erri")
        s.SpectrumType = scERRI;
      else if (v == "formula")
        s.SpectrumType = scFormula;
      else
        return bad("the spectrum is fra, erri or formula");
    } else if (key == "class") {
      if (!isInteger || integer < 1 || integer > 6) return bad("the class is 1 to 6");
      // Stored from 0 because the class indexes the FRA tables: class=3 is kept as 2.
      s.FRAClass = integer - 1;
    } else if (key == "type") {
      const char* names[4] = {"z+", "z-", "y+", "y-"};
      int t = -1;
      for (int i = 0; i < 4; ++i)
        if (v == names[i]) t = i;
      // A bare Y counts as Y+, index 2.
      if (v == "y") t = 2;
      if (t < 0) return bad("the type is Z+, Z-, Y+, Y- (ERRI: Z+, Z-, Y)");
      s.FRAType = t;
      // The ERRI densities have three types, so Y- (3) is clamped to 2 and every Y spelling
      // selects the same one.
      s.ERRIType = std::min(t, 2);
    } else if (key == "condition") {
      if (v != "good" && v != "bad") return bad("the condition is good or bad");
      s.ERRICondition = v == "good" ? 1 : 0;
    } else if (key == "level") {
      if (v != "levitation" && v != "guidance") return bad("the level is levitation or guidance");
      s.MaglevLevel = v == "guidance" ? 1 : 0;
    } else if (key == "formula") {
      // The original spelling is kept, not the lower-case copy. A spectrum= item given after this
      // one replaces the choice made here.
      Request.Formula = value;
      s.SpectrumType = scFormula;
    } else if (key == "lmin" || key == "lmax" || key == "length" || key == "factor" || key == "a" || key == "m") {
      if (!isNumber) return bad(value + " is not a number");
      // Written as a negation so that a NaN would be rejected too.
      if ((key == "length" || key == "factor") && !(number > 0)) return bad("must be above 0");
      // The limits are stored unchecked. Their order and the 0.01 m minimum are tested when the
      // spectrum is tabulated.
      if (key == "lmin") s.Lmin = number;
      if (key == "lmax") s.Lmax = number;
      if (key == "length") Request.Length = number;
      if (key == "factor") s.FRAFactor = number;
      if (key == "a") s.MagLevA = std::fabs(number);
      if (key == "m") s.MaglevM = std::fabs(number);
    } else if (key == "harmonics") {
      if (!isInteger || integer < 2) return bad("the number of harmonics is an integer of at least 2");
      s.NHarmonics = integer;
    } else if (key == "seed") {
      int64_t seed = 0;
      // Read as 64 bits because seeds above 2147483647 do not fit a signed 32-bit integer.
      if (!TryStrToInt64(value, seed) || seed < 0 || seed > 4294967295LL) return bad("the seed is 0 to 4294967295");
      Request.FixedSeed = true;
      Request.Seed = uint32_t(seed);
    } else {
      return bad("unknown key");
    }
  }
  return true;
}

int GenerateIrregularityFile(const std::string& FileName, TIrregularityRequest Request, std::string& Summary,
                             std::string& Error) {
  const std::string ext = Extension(FileName);
  TSpectrumSettings& s = Request.Settings;
  if (!Request.KindGiven) {
    if (ext == ".way" || ext == ".tig")
      s.VehicleType = vtiLoco;
    else if (ext == ".irr")
      s.VehicleType = vtiCar;
    else if (ext == ".txt")
      s.VehicleType = vtiNone;
    else {
      Error = FileName + ": the file is .way, .tig, .irr or .txt (or name its kind=)";
      return 2;
    }
  }
  if ((ext == ".way" || ext == ".tig") && s.VehicleType != vtiLoco) {
    Error = FileName + ": " + ext + " files hold railway profiles (kind=loco)";
    return 2;
  }
  if (ext == ".tig" && s.SpectrumType != scFRA && s.SpectrumType != scERRI) {
    Error = FileName + ": the group of four irregularities needs spectrum=fra or erri";
    return 2;
  }
  if (s.SpectrumType == scFormula && Request.Formula.empty()) {
    Error = "spectrum=formula needs formula=TEXT";
    return 2;
  }
  // Messages of the generator become the error text.
  std::string messages;
  // Messages are collected and answered with the dismiss result of their buttons. Several are
  // joined with "; ", and after a successful run they are dropped.
  const auto oldHandler = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages += (messages.empty() ? "" : "; ") + r.Text;
    return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
  });
  // The seed source counts this variable up by reference: seed=7 gives 7 to the first synthesis
  // and 8 to the next. After 4294967295 it wraps to 0.
  uint32_t next = Request.Seed;
  const TSeedSource oldSeeds = PhaseSeedSource;
  if (Request.FixedSeed) PhaseSeedSource = [&next] { return next++; };
  int code = 0;
  try {
    TTrackGenerator g(s.VehicleType);
    g.Settings = s;
    g.ProfileLength = Request.Length;
    // The length is needed twice: the group is sampled up to ProfileLength, while the spectrum
    // page carries an end of its own.
    g.Pages[tpSpectrum].Finish = Request.Length;
    // The formula has to be tabulated before the page is computed. The limits go back to text
    // because that function also takes typed input; true selects rad/m.
    if (s.SpectrumType == scFormula &&
        ComputeSpectrumFromExpression(Request.Formula, FloatToStr(s.Lmin), FloatToStr(s.Lmax), true,
                                      g.SpectrumExprProfile) != serDone)
      code = 1;
    if (code == 0 && ext == ".tig") {
      if (!g.BuildZYIrregularities() || !g.SaveTIG(FileName)) code = 1;
      // Both ends of the 0.1 m grid count: 500 m gives 5000 + 1 = 5001 samples.
      if (code == 0) Summary = FileName + ": 4 irregularities of " + IntToStr(RoundHalfEven(Request.Length / 0.1) + 1) + " samples";
    } else if (code == 0) {
      if (!g.ComputeSpectrumPage() || g.Pages[tpSpectrum].Track.empty() ||
          !g.SavePageProfile(tpSpectrum, FileName))
        code = 1;
      if (code == 0) {
        const TSingleArray& t = g.Pages[tpSpectrum].Track;
        double sum2 = 0;
        // Summed in double to limit rounding over long tracks. The track was found non-empty
        // above, so the division by its size is defined; the factor 1000 turns metres into
        // millimetres.
        for (float v : t) sum2 += double(v) * v;
        Summary = FileName + ": " + IntToStr(int64_t(t.size())) + " samples, RMS " +
                  FloatToStrGeneral(std::sqrt(sum2 / double(t.size())) * 1000, 6) + " mm";
      }
    }
  } catch (const Exception& e) {
    // Text already collected from the generator takes precedence over that of the exception.
    if (messages.empty()) messages = e.Message();
    code = 1;
  }
  // Both hooks refer to locals of this function, so they must not outlive it.
  PhaseSeedSource = oldSeeds;
  platform::SetMessageHandler(oldHandler);
  if (code != 0) {
    // Limits that are out of range are rejected without a message, hence the fallback text.
    Error = FileName + ": " + (messages.empty() ? std::string("nothing generated (wavelength limits out of order or below 0.01 m)") : messages);
  }
  return code;
}

}  // namespace zq::modules::irregularities
