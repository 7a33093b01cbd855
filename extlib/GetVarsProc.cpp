#include "extlib/GetVarsProc.h"

#include <string>

#include "numerics/Gauss.h"
#include "numerics/Orientation.h"

namespace zq::extlib {

namespace {

// The message type of an error in the table's message slot.
constexpr int32_t kMessageError = 2;

// The slots' entry points: the table's calling convention over the numerics
// routines. Nothing here raises into foreign code.

void GaussCalcSlot(MatrRPtr a, MatrRPtr b, int32_t na, int32_t nb, int32_t* code, double eps) noexcept {
  int ok = 0;
  numerics::GaussCalc(a, b, na, nb, ok, eps);
  if (code) *code = ok;
}

// Vectors and matrices travel by address; they are copied into records and
// back, so a result may share its storage with an operand.
numerics::TVector3 V(const Coordin* p) {
  numerics::TVector3 v;
  v._ = *p;
  return v;
}
numerics::TMatrix3 M(const Trans_Matr* p) {
  numerics::TMatrix3 m;
  m._ = *p;
  return m;
}

void MultVecScalarSlot(const Coordin* a, double r, Coordin* b) noexcept {
  numerics::TVector3 c;
  numerics::MultVecScalar(V(a), r, c);
  *b = c._;
}
double ScalarMultSlot(const Coordin* a, const Coordin* b) noexcept { return numerics::ScalarMult(V(a), V(b)); }
double Vect_LenSlot(const Coordin* a) noexcept { return numerics::Vect_Len(V(a)); }
void MkVectAngSlot(double* angle, Coordin* rvect, const Trans_Matr* a1) noexcept {
  numerics::TVector3 r;
  numerics::MkVectAng(*angle, r, M(a1));
  *rvect = r._;
}
void GetRotAnglesSlot(const Trans_Matr* A, int32_t i, int32_t j, int32_t k, double* ai, double* aj,
                      double* ak) noexcept {
  numerics::GetRotAngles(M(A), i, j, k, *ai, *aj, *ak);
  // A library may pass any integers: a sequence that is none gives zero
  // angles and an error message through the table's message slot.
  if (!numerics::IsRotationSequence(i, j, k) && GetVarsProc.ZQMessage) {
    const std::string text = "GetRotAngles: " + std::to_string(i) + "-" + std::to_string(j) + "-" +
                             std::to_string(k) + " is not a sequence of rotations";
    const std::u16string wide(text.begin(), text.end());
    GetVarsProc.ZQMessage(wide.c_str(), kMessageError);
  }
}
void TransposeSlot(Trans_Matr* matrix) noexcept {
  numerics::TMatrix3 m = M(matrix);
  numerics::Transpose(m);
  *matrix = m._;
}
void TurningSlot(double angle, const Coordin* e, Trans_Matr* a10) noexcept {
  numerics::TMatrix3 m;
  numerics::Turning(angle, V(e), m);
  *a10 = m._;
}
void Mult_m_v_3x1Slot(int32_t mtype, const Trans_Matr* a, const Coordin* b, Coordin* c) noexcept {
  numerics::TVector3 r;
  numerics::Mult_m_v_3x1(mtype, M(a), V(b), r);
  *c = r._;
}
void Mult_vectSlot(const Coordin* a, const Coordin* b, Coordin* c) noexcept {
  numerics::TVector3 r;
  numerics::Mult_vect(V(a), V(b), r);
  *c = r._;
}
template <void (*Product)(const numerics::TMatrix3&, const numerics::TMatrix3&, numerics::TMatrix3&)>
void ProductSlot(const Trans_Matr* a, const Trans_Matr* b, Trans_Matr* c) noexcept {
  numerics::TMatrix3 r;
  Product(M(a), M(b), r);
  *c = r._;
}

constexpr void StoreGauss(TGetVarsProc& T) { T.GaussCalc = GaussCalcSlot; }

constexpr void StoreOrientation(TGetVarsProc& T) {
  T.MultVecScalar = MultVecScalarSlot;
  T.ScalarMult = ScalarMultSlot;
  T.Vect_Len = Vect_LenSlot;
  T.MkVectAng = MkVectAngSlot;
  T.GetRotAngles = GetRotAnglesSlot;
  T.Transpose = TransposeSlot;
  T.Turning = TurningSlot;
  T.Mult_m_v_3x1 = Mult_m_v_3x1Slot;
  T.Mult_vect = Mult_vectSlot;
  T.Mult_m_m = ProductSlot<numerics::Mult_m_m>;
  T.Mult_m_mT = ProductSlot<numerics::Mult_m_mT>;
  T.Mult_mT_m = ProductSlot<numerics::Mult_mT_m>;
  T.Mult_mT_mT = ProductSlot<numerics::Mult_mT_mT>;
}

constexpr TGetVarsProc LoadedTable() {
  TGetVarsProc t{};
  StoreGauss(t);
  StoreOrientation(t);
  return t;
}

}  // namespace

constinit TGetVarsProc GetVarsProc = LoadedTable();

void StoreGaussCallbacks(TGetVarsProc& Table) { StoreGauss(Table); }
void StoreOrientationCallbacks(TGetVarsProc& Table) { StoreOrientation(Table); }

}  // namespace zq::extlib
