/* Library osc */
#include <stdlib.h>
#ifdef __BUILDER__
#include <windows.h>
int WINAPI DllMain(HINSTANCE hinstDLL, DWORD fwdreason, LPVOID lpvReserved) { return 1; }
#else
int DllMain() { return 1; }
#endif

/* m x'' + c x' + k x = 0 as two states; the output is the block's coordinate */
EXTERN_C void cdecl SIM_Initialize( int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_Terminate( int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_GetModelName( char* name, int &status )
 {
  name[0] = 'o';
  name[1] = 0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetNumU( int &num, int &status )
 {
  num = 0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetNumY( int &num, int &status )
 {
  num = 1;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetNumX( int &num, int &status )
 {
  num = 2;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetNumDiscX( int &num, int &status )
 {
  num = 0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetNumParameters( int &num, int &status )
 {
  num = 0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetY( double time, double* U, double* X, double* Y, int &status )
 {
  Y[0] = X[0] + (-1.2);
  status = 0;
 }

EXTERN_C void cdecl SIM_GetDiscY( double time, double* U, double* X, double* Y, int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_GetX( double* X, int &status )
 {
  X[0] = 0.0;
  X[1] = 0.0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetDiscX( double* X, int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_GetDX( double time, double* U, double* X, double* DX, int &status )
 {
  DX[0] = X[1];
  DX[1] = -(2.0 * X[1] + 100.0 * (X[0] + (-0.10189999999999988))) / 1.0;
  status = 0;
 }

EXTERN_C void cdecl SIM_GetParameters( double* values, int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_GetParameterName( int i, char* name, int &status )
 {
  status = 0;
 }

EXTERN_C void cdecl SIM_SetParameters( int count, double* values, int &status )
 {
  status = 0;
 }

/* end of file */
