#pragma once
// The callback table's start-up: the routines of the running simulation put
// into their slots of GetVarsProc, and the expression calculator's symbol
// hook. Every slot entry is noexcept: it converts the library's texts (ANSI
// in, UTF-16 in and out) and never lets an exception reach foreign code.

#include <cstddef>

#include "extlib/GetVarsProc.h"

namespace zq::extlib {

// Fills the slots 1-27, 29, 43, 44, 46-52, 56, 59-72, 74-81 of GetVarsProc
// (53, 54, 57 and 58 belong to their own units; 28, 55, 73 and 82-85 stay
// empty), tells the simulation the table's address for the connection
// record and installs GetSymbolValue as the expression calculator's hook.
// Runs once: a second call only counts; FreeCallbackTable undoes the count.
void InitCallbackTable();
void FreeCallbackTable();

// A block for user code that ZQExtFreeMem releases (Bytes at least 1, not
// cleared); null when memory runs out. ZQExtFreeMem ignores every other
// pointer.
void* HandOutBlock(size_t Bytes);
// The routine of ZQExtFreeMem: releases a block of HandOutBlock, ignores
// every other pointer (null included).
void ReleaseHandedOutBlock(void* p) noexcept;
// The blocks handed out and not released yet.
size_t HandedOutBlockCount();

}  // namespace zq::extlib
