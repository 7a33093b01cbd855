#pragma once
// The texts of the lamina tables: the number formats of the ply table and
// of the result table, the ply table's cell texts and the eight result
// lines ("name=value") of a composite or of one ply material.

#include <string>
#include <vector>

namespace zq::modules::ancf {

class TLaminaComposite;
class TLaminaPly;
class TPlyCustomMat;

// Exponent format with 4 significant digits and the shortest exponent
// ("1.810E+11").
std::string LaminaExpText(double Value);
// Fixed format: the value rounded to 6 significant digits, written with 5
// decimals ("0.28000", "12.34570"); exponent format when the value has more
// than 6 digits before the point.
std::string LaminaFixedText(double Value);
// General format with at most 7 significant digits, an exponent (when
// there is one) of at least 4 digits ("7850", "1.5E-0005").
std::string LaminaGeneralText(double Value);

// The ply table's columns.
enum TLaminaColumn : int {
  lcPly, lcMaterial, lcE1, lcE2, lcMu1, lcG12, lcG23, lcDensity, lcThickness, lcAngle, LaminaColumnCount
};
// The column captions, in order.
std::vector<std::string> LaminaColumnCaptions();
// The display name of a ply material type (0 isotropic, 1 orthotropic,
// 2 fibre-reinforced).
std::string PlyMaterialName(int PlyMatType);
// The text of a cell of Ply's row; the row number is the ply's place in
// Composite. Empty without a ply.
std::string PlyCellText(const TLaminaComposite& Composite, const TLaminaPly* Ply, int Column);

// The eight lines of a result table.
std::vector<std::string> LaminaResultLines(double E1, double E2, double mu12, double mu21, double G12, double G13,
                                           double G23, double MassDensity);
// The composite's results of its last ComputeProperties.
std::vector<std::string> LaminaResultLines(const TLaminaComposite& Composite);
// A ply material's own equivalent properties.
std::vector<std::string> LaminaResultLines(const TPlyCustomMat& Material);

}  // namespace zq::modules::ancf
