#pragma once
// The records through which a SimInTech model describes itself to the
// program, shared with the model's shared object byte for byte (x86-64,
// little-endian), and the record a library keeps of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zq::modules::extlibs {

// The dimensions of a value; a first dimension above 1 is an array.
struct TDimArr {
  int32_t d[3];
};
static_assert(sizeof(TDimArr) == 12);

#pragma pack(push, 1)
// One variable or constant of the model, as the model's object lays it out.
struct TInfoRecord {
  const char* name;          // NUL-terminated, in the ANSI code page
  int32_t data_type;         // 0 double, 1 Boolean (one byte), 2 32-bit integer
  TDimArr dim;
  int32_t index;             // byte offset of the value inside its block
  int32_t direction;         // external variables: 0 input, 1 output, 2 not served
  const char* description;   // not used
  const void* default_value_ptr;
  int32_t var_size;          // not used

  // Writes aValue at aBase + index in the form of data_type: a double, one
  // byte (1 when aValue > 0.5, else 0), or an integer rounded to the nearest
  // with ties to the even one; other types write nothing. An index below 0,
  // or a value that would end past BlockSize bytes, writes nothing either.
  void SetElementArray(void* aBase, double aValue, int32_t BlockSize) const;
};
#pragma pack(pop)
static_assert(sizeof(TInfoRecord) == 52);
static_assert(offsetof(TInfoRecord, name) == 0);
static_assert(offsetof(TInfoRecord, data_type) == 8);
static_assert(offsetof(TInfoRecord, dim) == 12);
static_assert(offsetof(TInfoRecord, index) == 24);
static_assert(offsetof(TInfoRecord, direction) == 28);
static_assert(offsetof(TInfoRecord, description) == 32);
static_assert(offsetof(TInfoRecord, default_value_ptr) == 40);
static_assert(offsetof(TInfoRecord, var_size) == 48);

using PInfoArray = TInfoRecord*;

extern "C" {
typedef int32_t (*TEXTINFO_FUNC)(int32_t* n_ext_vars, int32_t* n_din_vars, int32_t* n_alg_vars, int32_t* n_state_vars,
                                 int32_t* n_consts, int32_t* sizeof_state_vars, int32_t* sizeof_consts,
                                 int32_t* sizeof_local_vars, int32_t* din_vars_dimension, int32_t* alg_vars_dimension,
                                 PInfoArray* ext_vars_info, PInfoArray* din_vars_info, PInfoArray* alg_vars_info,
                                 PInfoArray* state_vars_info, PInfoArray* const_info, void* spetials,
                                 uint32_t* ShemeHash, const char* algo_name, void** ObjIdent);
typedef int32_t (*TEXTRUN_FUNC)(int32_t action, double step, double time, void** ext_vars_addr, double* din_vars,
                                double* derivates, double* alg_vars, double* alg_funcs, void* state_vars, void* consts,
                                void* locals, void* spetials, void* ObjIdent);
typedef int32_t (*TEXTINIT_FUNC)(double step, double time, void** ext_vars_addr, double* din_vars, double* derivates,
                                 double* alg_vars, double* alg_funcs, void* state_vars, void* consts, void* locals,
                                 void* spetials, void* ObjIdent);
}

// What the information call tells of a model, and its three entry points.
struct TSimInTechInfo {
  int32_t n_ext_vars, n_din_vars, n_alg_vars, n_state_vars, n_consts;
  int32_t sizeof_state_vars, sizeof_consts, sizeof_local_vars;
  int32_t din_vars_dimension, alg_vars_dimension;
  PInfoArray ext_vars_info, din_vars_info, alg_vars_info, state_vars_info, const_info;
  void* spetials;
  uint32_t ShemeHash;
  void* ObjIdent;
  TEXTINFO_FUNC EXTINFO_FUNC;
  TEXTRUN_FUNC EXTRUN_FUNC;
  TEXTINIT_FUNC EXTINIT_FUNC;
  std::string ErrorMessage;

  TSimInTechInfo() { Init(); }
  // Every count and address 0, no entry points, no message.
  void Init();

  // External variable i (from 0) and constant i, read from the model's
  // arrays (null for an index outside the counts or without an array).
  const TInfoRecord* ExtVar(int i) const;
  const TInfoRecord* Const(int i) const;

  // The external variables of direction 0 (inputs) and 1 (outputs) among
  // the first n_ext_vars, and their names in record order.
  int GetInputCount() const;
  int GetOutputCount() const;
  void GetInputNames(std::vector<std::string>& Names) const;
  void GetOutputNames(std::vector<std::string>& Names) const;
  // The constants' names, in order.
  void GetParameterNames(std::vector<std::string>& List) const;
  // Values[i] from constant i's default by its type (Boolean: 1 when the
  // byte is not 0); other types leave Values[i]. Gives n_consts.
  int GetDefaultParamValues(std::vector<double>& Values) const;
  // The model can be served: no external variable of direction 2 and no
  // array among them or among the constants, no algebraic variables.
  // Otherwise ErrorMessage tells the first problem (texts 2042 to 2046).
  bool IsSupportedByZQ();
};

// A text of the model, read from the ANSI code page; empty for null.
std::string SimInTechName(const char* Name);

}  // namespace zq::modules::extlibs
