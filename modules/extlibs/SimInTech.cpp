/*
 * Answers questions about a SimInTech model from the records its information call hands over, and
 * writes single values into the model's memory blocks. TSimInTechInfo keeps the counts and the
 * addresses of the model's arrays, not copies, so names and defaults are read from the model's own
 * memory through the checked accessors ExtVar and Const. The loader fills the fields, asks
 * IsSupportedByZQ, and then takes counts, names and defaults. Names pass through SimInTechName,
 * which turns them from the ANSI code page into UTF-8.
 */
#include "modules/extlibs/SimInTech.h"

#include <cmath>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Format.h"

namespace zq::modules::extlibs {

void TInfoRecord::SetElementArray(void* aBase, double aValue, int32_t BlockSize) const {
  if (!aBase || index < 0) return;
  auto* at = static_cast<unsigned char*>(aBase) + index;
  // The sum is made in 64 bits because index comes from the model: 2147483647 + 8 would overflow
  // an int32_t. With BlockSize 16 a double fits at index 8 but not at 9.
  auto fits = [&](int64_t size) { return int64_t(index) + size <= int64_t(BlockSize); };
  switch (data_type) {
    case 0:
      if (fits(8)) std::memcpy(at, &aValue, 8);
      break;
    case 1:
      if (fits(1)) *at = aValue > 0.5 ? 1 : 0;
      break;
    case 2:
      if (fits(4)) {
        // Ties go to the even integer (the default rounding mode).
        const double r = std::nearbyint(aValue);
        // Values outside the integer range are clamped before the cast, which is undefined for
        // them: 3e9 gives 2147483647. Inside the range, 2.5 gives 2 and 3.5 gives 4.
        const int32_t v = r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
        std::memcpy(at, &v, 4);
      }
      break;
    default: break;
  }
}

void TSimInTechInfo::Init() {
  n_ext_vars = n_din_vars = n_alg_vars = n_state_vars = n_consts = 0;
  sizeof_state_vars = sizeof_consts = sizeof_local_vars = 0;
  din_vars_dimension = alg_vars_dimension = 0;
  ext_vars_info = din_vars_info = alg_vars_info = state_vars_info = const_info = nullptr;
  spetials = nullptr;
  ShemeHash = 0;
  ObjIdent = nullptr;
  EXTINFO_FUNC = nullptr;
  EXTRUN_FUNC = nullptr;
  EXTINIT_FUNC = nullptr;
  ErrorMessage.clear();
}

const TInfoRecord* TSimInTechInfo::ExtVar(int i) const {
  return ext_vars_info && i >= 0 && i < n_ext_vars ? ext_vars_info + i : nullptr;
}

const TInfoRecord* TSimInTechInfo::Const(int i) const {
  return const_info && i >= 0 && i < n_consts ? const_info + i : nullptr;
}

std::string SimInTechName(const char* Name) { return Name ? AnsiToUtf8(Name) : std::string(); }

static int CountDirection(const TSimInTechInfo& Info, int Direction) {
  int n = 0;
  for (int i = 0; i < Info.n_ext_vars; ++i)
    if (const TInfoRecord* r = Info.ExtVar(i); r && r->direction == Direction) ++n;
  return n;
}

static void NamesOfDirection(const TSimInTechInfo& Info, int Direction, std::vector<std::string>& Names) {
  // A direction without variables leaves Names untouched; otherwise the list is rebuilt. With
  // directions 0, 1, 0 the input names come from records 0 and 2, so a name's place is its number
  // among the inputs, not its record index.
  if (CountDirection(Info, Direction) <= 0) return;
  Names.clear();
  for (int i = 0; i < Info.n_ext_vars; ++i)
    if (const TInfoRecord* r = Info.ExtVar(i); r && r->direction == Direction) Names.push_back(SimInTechName(r->name));
}

int TSimInTechInfo::GetInputCount() const { return CountDirection(*this, 0); }
int TSimInTechInfo::GetOutputCount() const { return CountDirection(*this, 1); }
void TSimInTechInfo::GetInputNames(std::vector<std::string>& Names) const { NamesOfDirection(*this, 0, Names); }
void TSimInTechInfo::GetOutputNames(std::vector<std::string>& Names) const { NamesOfDirection(*this, 1, Names); }

void TSimInTechInfo::GetParameterNames(std::vector<std::string>& List) const {
  List.clear();
  for (int i = 0; i < n_consts; ++i)
    if (const TInfoRecord* r = Const(i)) List.push_back(SimInTechName(r->name));
}

int TSimInTechInfo::GetDefaultParamValues(std::vector<double>& Values) const {
  if (n_consts <= 0) return 0;
  // The vector grows but never shrinks, so a longer one keeps its tail, and a constant without a
  // default keeps the value the caller put there.
  if (int(Values.size()) < n_consts) Values.resize(size_t(n_consts), 0.0);
  for (int i = 0; i < n_consts; ++i) {
    const TInfoRecord* r = Const(i);
    if (!r || !r->default_value_ptr) continue;
    const auto* p = static_cast<const unsigned char*>(r->default_value_ptr);
    switch (r->data_type) {
      case 0: {
        double v;
        // Copying the bytes works whatever the alignment of the model's address.
        std::memcpy(&v, p, 8);
        Values[size_t(i)] = v;
        break;
      }
      case 1: Values[size_t(i)] = *p != 0 ? 1.0 : 0.0; break;
      case 2: {
        int32_t v;
        std::memcpy(&v, p, 4);
        Values[size_t(i)] = v;
        break;
      }
      default: break;
    }
  }
  return n_consts;
}

bool TSimInTechInfo::IsSupportedByZQ() {
  ErrorMessage.clear();
  for (int i = 0; i < n_ext_vars; ++i) {
    const TInfoRecord* r = ExtVar(i);
    if (!r) break;
    if (r->direction == 2) {
      ErrorMessage = Format(base::LocalisedStrings(2042), {SimInTechName(r->name)});
      return false;
    }
    // A first dimension of 0 or 1 passes as a single value.
    if (r->dim.d[0] > 1) {
      ErrorMessage = Format(base::LocalisedStrings(2043), {SimInTechName(r->name)});
      return false;
    }
  }
  for (int i = 0; i < n_consts; ++i) {
    const TInfoRecord* r = Const(i);
    if (!r) break;
    if (r->dim.d[0] > 1) {
      ErrorMessage = Format(base::LocalisedStrings(2044), {SimInTechName(r->name)});
      return false;
    }
  }
  if (n_alg_vars > 0) {
    ErrorMessage = Format(base::LocalisedStrings(2046), {std::to_string(n_alg_vars)});
    return false;
  }
  return true;
}

}  // namespace zq::modules::extlibs
