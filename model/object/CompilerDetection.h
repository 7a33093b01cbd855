#pragma once
// The development environments that build a model's equations library from
// generated source, found through their keys in the machine hive of the
// registry store (read-only access): Embarcadero and Borland BDS (Delphi),
// Borland C++Builder and Microsoft Visual C++. An installation counts only
// when the program file (or, for Visual C++, the product folder) that its
// key names exists. Missing keys, values or files make the answers false,
// empty or 0; nothing is reported.
//
// A version text is a whole number followed by ".0" ("20.0").

#include <cstdint>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::model {

class TInputOptions;

// Embarcadero BDS 20.0 down to 9.0: the first key whose "App" file exists.
bool IsBdsInstalled();
// Borland C++Builder 4.0 to 7.0.
bool IsCppBuilderInstalled();
// Visual C++ 5.0 to 7.0: a "ProductDir" folder that exists.
bool IsVisualCppInstalled();
bool IsBorlandBdsVersionInstalled(const std::string& Version);
bool IsCppBuilderVersionInstalled(const std::string& Version);
bool IsVisualCppVersionInstalled(const std::string& Version);
// Each clears List and fills it with version texts; every list but the
// Borland and latest BDS ones stays empty unless IsBdsInstalled.
void GetBdsVersions(TStringList& List);         // Embarcadero 9.0 up to 22.0
void GetBorlandBdsVersions(TStringList& List);  // the highest Borland key 8.0..1.0, at most one
void GetLatestBdsVersions(TStringList& List);   // the highest Embarcadero key 20.0..8.0, at most one
void GetCppBuilderVersions(TStringList& List);  // 4.0 up to 7.0
void GetVisualCppVersions(TStringList& List);   // 5.0 up to 7.0
std::string GetDefaultDelphiVersion();
std::string GetLatestCppBuilderVersion();
// The program of the IDE, for the options that open the projects in one
// (empty when the option is off). The Delphi and C++Builder paths are
// enclosed in double quotes (two quotes when none is found).
std::string GetDelphiIdePath(const TInputOptions& Options);
std::string GetCppBuilderIdePath(const TInputOptions& Options);
std::string GetVisualCppIdePath(const TInputOptions& Options);
// 0 unless IsBdsInstalled; else the number of C++Builder versions.
int32_t CountCppBuilderInstallations();
// Counted once at load (the options window reads it).
extern int32_t CppBuilderInstallCount;

// The counts the element framework keeps at start-up.
std::string LatestDelphiVersion();
std::string LatestCppBuilderVersion();
int32_t DelphiVersionCount();
int32_t CppBuilderVersionCount();
int32_t VisualCVersionCount();

}  // namespace zq::model
