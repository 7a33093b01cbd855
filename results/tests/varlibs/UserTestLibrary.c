/* A user library written in C that calls the program through the callback
   table it is given, each slot 8 bytes wide: slot 53 (a stored variable's
   data by name), slot 54 (a functional by name) and slot 56 (freeing what
   slot 53 handed out). */

#include <stdint.h>
#include <string.h>

typedef int32_t (*TGetVariableDataByName)(const char* Name, float** X, float** Y, int32_t* Count);
typedef void (*TGetFunctional)(const char* Name, const float* X, const float* Y, int32_t Count, double* Value,
                               int32_t* Success);
typedef void (*TFreeMemory)(void* P);

static void* SlotOf(const void* Table, int Position) {
  void* p = 0;
  memcpy(&p, (const char*)Table + (Position - 1) * 8, sizeof p);
  return p;
}

/* Copies up to Max ordinates of the variable into Out and the first
   abscissa into First; answers the variable's value count, or -1 when the
   table cannot give the variable. */
int32_t ReadStoredVariable(const void* Table, const char* Name, float* Out, int32_t Max, float* First) {
  TGetVariableDataByName get = (TGetVariableDataByName)SlotOf(Table, 53);
  TFreeMemory release = (TFreeMemory)SlotOf(Table, 56);
  float* x = 0;
  float* y = 0;
  int32_t count = 0;
  int32_t i;
  if (!get || !get(Name, &x, &y, &count)) return -1;
  for (i = 0; i < count && i < Max; ++i) Out[i] = y[i];
  if (count > 0) *First = x[0];
  if (release) {
    release(x);
    release(y);
  }
  return count;
}

/* The named functional of the curve through slot 54; answers its success
   flag (-1 when the slot is empty). */
int32_t ApplyNamedFunctional(const void* Table, const char* Name, const float* X, const float* Y, int32_t Count,
                             double* Value) {
  TGetFunctional get = (TGetFunctional)SlotOf(Table, 54);
  int32_t success = -7;
  if (!get) return -1;
  *Value = -1;
  get(Name, X, Y, Count, Value, &success);
  return success;
}
