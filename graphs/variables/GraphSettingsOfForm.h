#pragma once
// The graph defaults that a graph window or its parameter dialog gives the
// simulation options ("Текущие настройки - по умолчанию").

namespace zq::graphs {

// Sets sim::GraphSettingsOfForm: a graph window or a parameter dialog gives
// its axes and frame widths, grid, grid style and font size.
void InstallGraphSettingsOfForm();

}  // namespace zq::graphs
