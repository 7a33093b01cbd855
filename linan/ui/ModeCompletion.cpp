/*
 * Finishes the modes 1..m whose mark is still 0, in a plain loop for few modes or spread over the
 * shared worker list for many. The calling thread runs the first block itself and then waits for
 * the other workers before stopping them.
 */
#include "linan/ui/ModeCompletion.h"

#include <cmath>

#include "base/ProcessIndicator.h"

namespace zq::linan {

void CompleteModes(int n, numerics::MatrRPtr EV, numerics::MatrRPtr L, numerics::VectIPtr IndHorR,
                   numerics::TQRTransformPtr Rotations, numerics::TIntArray& Computed, int m, int Threads,
                   base::TProcessIndicator* Progress) {
  if (m <= 0) return;
  if (Computed.size() < size_t(m)) Computed.resize(size_t(m), 0);
  if (Threads <= 0 || 2 * Threads >= m) {
    for (int j = 1; j <= m; ++j) {
      if (Computed[size_t(j - 1)] != 0) continue;
      numerics::EigenvectorBackSolve(n, EV[j], L, IndHorR, Rotations);
      Computed[size_t(j - 1)] = 1;
      if (Progress) Progress->SetPBPosition(int(std::lround(j * 100.0 / m)));
    }
    return;
  }
  numerics::CreateLAThreads(Threads);
  auto& list = numerics::LAThreads();
  const int T = int(list.size());
  // The last block takes the remainder: m = 10 with T = 3 gives block 3 and the ranges 1..3, 4..6
  // and 7..10.
  const int block = m / T;
  int first = 1;
  for (int k = 0; k < T; ++k) {
    numerics::TLAThread& w = *list[size_t(k)];
    w.A = L;
    w.EV = EV;
    w.Size = n;
    w.IndHorR = IndHorR;
    w.AQRTransformPtr = Rotations;
    w.ComputedModes = &Computed;
    w.Process = k == 0 ? Progress : nullptr;
    w.Index1 = first;
    w.Index2 = k == T - 1 ? m : first + block - 1;
    first = w.Index2 + 1;
  }
  for (int k = 1; k < T; ++k) {
    list[size_t(k)]->Start();
    list[size_t(k)]->SetQRStage(numerics::qrssTransfomModes);
  }
  list[0]->SetQRStage(numerics::qrssTransfomModes);
  list[0]->RunStage();
  for (int k = 1; k < T; ++k) list[size_t(k)]->WaitUntilIdle();
  for (int k = 1; k < T; ++k) list[size_t(k)]->Stop();
  // The list is shared, so the pointers to this caller's marks and progress indicator must not
  // stay in it.
  for (int k = 0; k < T; ++k) {
    list[size_t(k)]->ComputedModes = nullptr;
    list[size_t(k)]->Process = nullptr;
  }
}

}  // namespace zq::linan
