/* A user library written in C that reads a stored variable back through
   the callback table it is given: slot 53 (the variable's data by name)
   and slot 56 (freeing what slot 53 handed out), each 8 bytes wide. */

#include <stdint.h>
#include <string.h>

typedef int32_t (*TGetVariableDataByName)(const char* Name, float** X, float** Y, int32_t* Count);
typedef void (*TFreeMemory)(void* P);

/* Copies up to Max ordinates of the variable into Out and the first
   abscissa into First; answers the variable's value count, or -1 when the
   table cannot give the variable. */
int32_t ReadStoredVariable(const void* Table, const char* Name, float* Out, int32_t Max, float* First) {
  const char* slots = (const char*)Table;
  TGetVariableDataByName get = 0;
  TFreeMemory release = 0;
  float* x = 0;
  float* y = 0;
  int32_t count = 0;
  int32_t i;
  memcpy(&get, slots + 52 * 8, sizeof get);
  memcpy(&release, slots + 55 * 8, sizeof release);
  if (!get || !get(Name, &x, &y, &count)) return -1;
  for (i = 0; i < count && i < Max; ++i) Out[i] = y[i];
  if (count > 0) *First = x[0];
  if (release) {
    release(x);
    release(y);
  }
  return count;
}
