// The vector records in their hot-loop uses, each beside the same work done
// with Eigen's fixed-size types: 3x3 products, rotation building and angle
// extraction, Euler parameters, 6x6 block products.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <random>
#include <vector>

#include "bench/PairTiming.h"
#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"

using namespace zq::numerics;

namespace {

// Runs each kernel over batches of N operands held twice, once in the vector records and once as
// Eigen types with equal values. Data() builds this shared set on first use, and the benchmarks
// then loop over it by index. The operands A, B, v, angles and their 6x6 and quaternion
// counterparts are never written after that. C, w, C6, w6 and their Eigen twins take the results,
// so their contents depend on which benchmark ran last. The plain benchmarks time one side each,
// while the pair benchmarks let both sides alternate within one run.
constexpr int N = 256;  // values per batch: all in L1

// Entry n of an Eigen operand vector holds the same numbers as entry n of its counterpart, so both
// sides compute the same thing. Any operand added here needs both forms.
struct TData {
  std::vector<TMatrix3> A, B, C;
  std::vector<TVector3> v, w, angles;
  std::vector<TMatrix6x6> A6, B6, C6;
  std::vector<TVector6> v6, w6;
  std::vector<Eigen::Matrix3d> eA, eB, eC;
  std::vector<Eigen::Vector3d> ev, ew;
  std::vector<Eigen::Matrix<double, 6, 6>> eA6, eB6, eC6;
  std::vector<Eigen::Matrix<double, 6, 1>> ev6, ew6;
  std::vector<Eigen::Quaterniond> eq;
  std::vector<TQuaternion> q;

  TData() {
    // The fixed seed repeats the same operands in each run of one build.
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> u(-1, 1);
    // The entries are uniform between -1 and 1, so these are general matrices and not rotations.
    auto mat = [&] {
      TMatrix3 M;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) M._[i][j] = u(gen);
      return M;
    };
    // The records count rows and columns from 1 and Eigen from 0, so _[1][1] goes to (0, 0) and
    // _[3][3] to (2, 2).
    auto toE = [](const TMatrix3& M) {
      Eigen::Matrix3d e;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) e(i - 1, j - 1) = M._[i][j];
      return e;
    };
    for (int n = 0; n < N; ++n) {
      A.push_back(mat());
      B.push_back(mat());
      v.push_back(TVector3(u(gen), u(gen), u(gen)));
      // The middle angle stays within 1.5, just short of a quarter turn (about 1.571), where a
      // 1-2-3 sequence becomes singular and its first and third angles can no longer be told
      // apart.
      angles.push_back(TVector3(3 * u(gen), 1.5 * u(gen), 3 * u(gen)));
      eA.push_back(toE(A.back()));
      eB.push_back(toE(B.back()));
      // Copied from the stored vector instead of drawn again: new draws would differ, and the
      // order in which the three arguments above are drawn is left to the compiler.
      ev.push_back({v.back()[1], v.back()[2], v.back()[3]});
      TMatrix6x6 M6{mat(), mat(), mat(), mat()}, K6{mat(), mat(), mat(), mat()};
      A6.push_back(M6);
      B6.push_back(K6);
      Eigen::Matrix<double, 6, 6> e6, k6;
      // Eigen's comma form places the 3x3 blocks from left to right and then downwards, so m11 and
      // m12 make the top three rows and m21 and m22 the bottom three.
      e6 << toE(M6.m11), toE(M6.m12), toE(M6.m21), toE(M6.m22);
      k6 << toE(K6.m11), toE(K6.m12), toE(K6.m21), toE(K6.m22);
      eA6.push_back(e6);
      eB6.push_back(k6);
      TVector6 x(TVector3(u(gen), u(gen), u(gen)), TVector3(u(gen), u(gen), u(gen)));
      v6.push_back(x);
      Eigen::Matrix<double, 6, 1> ex;
      for (int i = 1; i <= 6; ++i) ex(i - 1) = x[i];
      ev6.push_back(ex);
      Eigen::Quaterniond qq(u(gen), u(gen), u(gen), u(gen));
      // Four random numbers do not have unit length, and toRotationMatrix gives a rotation only
      // for a unit quaternion.
      qq.normalize();
      eq.push_back(qq);
      // The scalar part goes first, the same order in which Eigen's constructor took the four
      // numbers above.
      q.push_back({qq.w(), qq.x(), qq.y(), qq.z()});
    }
    // These copies give the result vectors their N entries. The benchmarks assign by index and
    // never resize, so a result vector left empty would be written out of bounds.
    C = A;
    w = v;
    C6 = A6;
    w6 = v6;
    eC = eA;
    ew = ev;
    eC6 = eA6;
    ew6 = ev6;
    for (int n = 0; n < N; ++n) C[n].is_rot3(1, angles[n]);
    for (int n = 0; n < N; ++n) eC[n] = eA[n];
  }
};

// The static is built on the first call. Each benchmark calls this before its timed loop, so the
// construction is not measured.
TData& Data() {
  static TData d;
  return d;
}

// One iteration handles a batch of N operands, so the reported rate is per single operation and
// not per batch.
void Finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * N); }

// --- 3x3 products

void BM_Matrix3Product_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C[n] = d.A[n] * d.B[n];
    // Passing the pointer out makes the results reachable from outside, and the clobber then
    // forces them to be written. With the first alone the compiler could still drop the stores.
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix3Product_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // noalias lets Eigen write straight into the result without a temporary, which is right only
    // because eC shares no storage with eA or eB.
    for (int n = 0; n < N; ++n) d.eC[n].noalias() = d.eA[n] * d.eB[n];
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix3Product_Ours);
BENCHMARK(BM_Matrix3Product_Eigen);

// A dependent chain: the latency of one product.
void BM_Matrix3Chain_Ours(benchmark::State& state) {
  TData& d = Data();
  TMatrix3 P(1.0);
  for (auto _ : state) {
    // P is both the result and the left factor, so is_mul has to give the right product when the
    // two are the same object.
    for (int n = 0; n < N; ++n) P.is_mul(P, d.C[n]);
    benchmark::DoNotOptimize(P);
  }
  Finish(state);
}
void BM_Matrix3Chain_Eigen(benchmark::State& state) {
  TData& d = Data();
  std::vector<Eigen::Matrix3d> R(N);
  // Takes the factors from d.C as they stand when this benchmark starts, and does so outside the
  // timed loop.
  for (int n = 0; n < N; ++n)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) R[n](i - 1, j - 1) = d.C[n]._[i][j];
  Eigen::Matrix3d P = Eigen::Matrix3d::Identity();
  for (auto _ : state) {
    // There is no noalias here because P stands on both sides: Eigen must finish the product in a
    // temporary before it overwrites P.
    for (int n = 0; n < N; ++n) P = P * R[n];
    benchmark::DoNotOptimize(P);
  }
  Finish(state);
}
BENCHMARK(BM_Matrix3Chain_Ours);
BENCHMARK(BM_Matrix3Chain_Eigen);

void BM_Matrix3TransposedProduct_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C[n] = d.A[n].T_mul(d.B[n]);
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix3TransposedProduct_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.eC[n].noalias() = d.eA[n].transpose() * d.eB[n];
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix3TransposedProduct_Ours);
BENCHMARK(BM_Matrix3TransposedProduct_Eigen);

void BM_Matrix3Vector_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.w[n] = d.A[n] * d.v[n];
    benchmark::DoNotOptimize(d.w.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix3Vector_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.ew[n].noalias() = d.eA[n] * d.ev[n];
    benchmark::DoNotOptimize(d.ew.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix3Vector_Ours);
BENCHMARK(BM_Matrix3Vector_Eigen);

void BM_CrossProduct_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // The second operand is the neighbour's result, wrapping from entry 255 to entry 0. Entries 0
    // to 254 read what the previous pass left, while entry 255 reads the value this pass has
    // already stored in w[0].
    for (int n = 0; n < N; ++n) d.w[n].is_x(d.v[n], d.w[(n + 1) % N]);
    benchmark::DoNotOptimize(d.w.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_CrossProduct_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.ew[n] = d.ev[n].cross(d.ew[(n + 1) % N]);
    benchmark::DoNotOptimize(d.ew.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_CrossProduct_Ours);
BENCHMARK(BM_CrossProduct_Eigen);

void BM_Matrix3Inverse_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) {
      // Invert works in place, so the copy belongs to the timed work. Without it each pass would
      // invert the result of the pass before.
      d.C[n] = d.A[n];
      d.C[n].Invert();
    }
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix3Inverse_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // Eigen's inverse() does not test whether the matrix is invertible.
    for (int n = 0; n < N; ++n) d.eC[n] = d.eA[n].inverse();
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix3Inverse_Ours);
BENCHMARK(BM_Matrix3Inverse_Eigen);

// --- rotations

void BM_RotationSequence123_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C[n].is_rot3(1, d.angles[n]);
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_RotationSequence123_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) {
      const TVector3& a = d.angles[n];
      // Multiplying AngleAxis objects yields a quaternion, so the reference composes the three
      // turns as quaternions and forms the matrix once at the end. The order X, Y, Z matches the
      // sequence chosen by the 1 on the other side.
      d.eC[n] = (Eigen::AngleAxisd(a[1], Eigen::Vector3d::UnitX()) * Eigen::AngleAxisd(a[2], Eigen::Vector3d::UnitY()) *
                 Eigen::AngleAxisd(a[3], Eigen::Vector3d::UnitZ()))
                    .toRotationMatrix();
    }
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_RotationSequence123_Ours);
BENCHMARK(BM_RotationSequence123_Eigen);

void BM_RotationAxisAngle_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C[n] = TMatrix3::rot(d.v[n], d.angles[n][1]);
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_RotationAxisAngle_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // AngleAxisd expects a unit axis and ev holds raw random vectors, so the reference has to
    // normalise inside the timed loop.
    for (int n = 0; n < N; ++n)
      d.eC[n] = Eigen::AngleAxisd(d.angles[n][1], d.ev[n].normalized()).toRotationMatrix();
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_RotationAxisAngle_Ours);
BENCHMARK(BM_RotationAxisAngle_Eigen);

void BM_AnglesFromMatrix123_Ours(benchmark::State& state) {
  TData& d = Data();
  // A local set of rotations, built before timing, keeps the input independent of whatever an
  // earlier benchmark left in d.C.
  std::vector<TMatrix3> R(N);
  for (int n = 0; n < N; ++n) R[n].is_rot3(1, d.angles[n]);
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.w[n] = R[n].GetAnglesVector(1);
    benchmark::DoNotOptimize(d.w.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_AnglesFromMatrix123_Eigen(benchmark::State& state) {
  TData& d = Data();
  std::vector<Eigen::Matrix3d> R(N);
  for (int n = 0; n < N; ++n) {
    // The matrix is built with is_rot3 and copied over, so Eigen takes apart the same rotations as
    // the benchmark above.
    TMatrix3 M;
    M.is_rot3(1, d.angles[n]);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) R[n](i - 1, j - 1) = M._[i][j];
  }
  for (auto _ : state) {
    // Several angle triples can describe one rotation, so Eigen's numbers need not equal ours;
    // only the times are compared.
    for (int n = 0; n < N; ++n) d.ew[n] = R[n].eulerAngles(0, 1, 2);
    benchmark::DoNotOptimize(d.ew.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_AnglesFromMatrix123_Ours);
BENCHMARK(BM_AnglesFromMatrix123_Eigen);

void BM_QuaternionToMatrix_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C[n].InitFromQuaternion(d.q[n]);
    benchmark::DoNotOptimize(d.C.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_QuaternionToMatrix_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.eC[n] = d.eq[n].toRotationMatrix();
    benchmark::DoNotOptimize(d.eC.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_QuaternionToMatrix_Ours);
BENCHMARK(BM_QuaternionToMatrix_Eigen);

void BM_MatrixToQuaternion_Ours(benchmark::State& state) {
  TData& d = Data();
  std::vector<TMatrix3> R(N);
  // Both directions of the conversion start from d.q, whose values equal those of d.eq, so the
  // Eigen benchmark below sees the same rotations.
  for (int n = 0; n < N; ++n) R[n].InitFromQuaternion(d.q[n]);
  std::vector<TQuaternion> out(N);
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) R[n].GetQuaternion(&out[n]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_MatrixToQuaternion_Eigen(benchmark::State& state) {
  TData& d = Data();
  std::vector<Eigen::Matrix3d> R(N);
  for (int n = 0; n < N; ++n) R[n] = d.eq[n].toRotationMatrix();
  std::vector<Eigen::Quaterniond> out(N);
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) out[n] = Eigen::Quaterniond(R[n]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_MatrixToQuaternion_Ours);
BENCHMARK(BM_MatrixToQuaternion_Eigen);

// --- pairs: each 3x3 kernel and Eigen's fixed-size counterpart timed
// alternately in one benchmark, kRounds batches per lap; "ours" and "ref"
// in nanoseconds per call, "ratio" ours / Eigen (see PairTiming.h).
constexpr int kRounds = 64;

template <class Ours, class Ref>
void Pair3x3(benchmark::State& state, Ours&& ours, Ref&& ref) {
  // Neither side has any setup to leave out of its lap, so the lap argument goes unused. Each lap
  // makes 64 * 256 = 16 384 calls, and the last two arguments turn its time into nanoseconds per
  // call: 163.84 microseconds come out as 10.
  zq::bench::TimePair(
      state,
      [&](zq::bench::TLap&) {
        for (int r = 0; r < kRounds; ++r) {
          ours();
          // Without a clobber in every round the compiler could see that the 64 rounds store the
          // same results and keep just one of them.
          benchmark::ClobberMemory();
        }
      },
      [&](zq::bench::TLap&) {
        for (int r = 0; r < kRounds; ++r) {
          ref();
          benchmark::ClobberMemory();
        }
      },
      1e9, double(N) * kRounds);
}

// The value form 1.0 / A beside Eigen's inverse(), both writing the inverse
// into another matrix.
void BM_PairMatrix3Inverse(benchmark::State& state) {
  TData& d = Data();
  Pair3x3(
      state,
      [&] {
        for (int n = 0; n < N; ++n) d.C[n] = 1.0 / d.A[n];
        benchmark::DoNotOptimize(d.C.data());
      },
      [&] {
        for (int n = 0; n < N; ++n) d.eC[n] = d.eA[n].inverse();
        benchmark::DoNotOptimize(d.eC.data());
      });
}

// Invert in place on a copy (with its test of the determinant).
void BM_PairMatrix3InvertCopy(benchmark::State& state) {
  TData& d = Data();
  Pair3x3(
      state,
      [&] {
        for (int n = 0; n < N; ++n) {
          // Both the copy and the inversion count for this side, while the reference writes its
          // inverse directly into the other matrix.
          d.C[n] = d.A[n];
          d.C[n].Invert();
        }
        benchmark::DoNotOptimize(d.C.data());
      },
      [&] {
        for (int n = 0; n < N; ++n) d.eC[n] = d.eA[n].inverse();
        benchmark::DoNotOptimize(d.eC.data());
      });
}

void BM_PairMatrixToQuaternion(benchmark::State& state) {
  TData& d = Data();
  std::vector<TMatrix3> R(N);
  std::vector<Eigen::Matrix3d> eR(N);
  for (int n = 0; n < N; ++n) {
    // Each side builds its matrix from its own copy of the same quaternion, before any lap is
    // timed.
    R[n].InitFromQuaternion(d.q[n]);
    eR[n] = d.eq[n].toRotationMatrix();
  }
  std::vector<TQuaternion> out(N);
  std::vector<Eigen::Quaterniond> eout(N);
  Pair3x3(
      state,
      [&] {
        for (int n = 0; n < N; ++n) R[n].GetQuaternion(&out[n]);
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        for (int n = 0; n < N; ++n) eout[n] = Eigen::Quaterniond(eR[n]);
        benchmark::DoNotOptimize(eout.data());
      });
}

void BM_PairAnglesFromMatrix123(benchmark::State& state) {
  TData& d = Data();
  std::vector<TMatrix3> R(N);
  std::vector<Eigen::Matrix3d> eR(N);
  for (int n = 0; n < N; ++n) {
    // The rotation is built once and copied entry by entry, so both sides extract angles from
    // identical matrices.
    R[n].is_rot3(1, d.angles[n]);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) eR[n](i - 1, j - 1) = R[n]._[i][j];
  }
  Pair3x3(
      state,
      [&] {
        for (int n = 0; n < N; ++n) d.w[n] = R[n].GetAnglesVector(1);
        benchmark::DoNotOptimize(d.w.data());
      },
      [&] {
        for (int n = 0; n < N; ++n) d.ew[n] = eR[n].eulerAngles(0, 1, 2);
        benchmark::DoNotOptimize(d.ew.data());
      });
}

// The fixed count stops the library from choosing its own number of iterations, and with manual
// time it reports the times handed to it instead of measuring the loop itself.
BENCHMARK(BM_PairMatrix3Inverse)->Iterations(2001)->UseManualTime();
BENCHMARK(BM_PairMatrix3InvertCopy)->Iterations(2001)->UseManualTime();
BENCHMARK(BM_PairMatrixToQuaternion)->Iterations(2001)->UseManualTime();
BENCHMARK(BM_PairAnglesFromMatrix123)->Iterations(2001)->UseManualTime();

// --- 6x6 block matrices

void BM_Matrix6x6Product_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.C6[n] = d.A6[n].mul(d.B6[n]);
    benchmark::DoNotOptimize(d.C6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix6x6Product_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.eC6[n].noalias() = d.eA6[n] * d.eB6[n];
    benchmark::DoNotOptimize(d.eC6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix6x6Product_Ours);
BENCHMARK(BM_Matrix6x6Product_Eigen);

void BM_Matrix6x6Vector_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.w6[n] = d.A6[n].MultByVector6(d.v6[n]);
    benchmark::DoNotOptimize(d.w6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix6x6Vector_Eigen(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    for (int n = 0; n < N; ++n) d.ew6[n].noalias() = d.eA6[n] * d.ev6[n];
    benchmark::DoNotOptimize(d.ew6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix6x6Vector_Ours);
BENCHMARK(BM_Matrix6x6Vector_Eigen);

// C(ro1)^T*A*C(ro2): the shift of a block between reference points.
void BM_Matrix6x6Shift_Ours(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    // The two reference points are neighbouring entries of v, so they differ within each call; the
    // last block wraps round to v[0].
    for (int n = 0; n < N; ++n) d.C6[n] = d.A6[n].CT_Self_C(d.v[n], d.v[(n + 1) % N]);
    benchmark::DoNotOptimize(d.C6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
void BM_Matrix6x6Shift_Eigen(benchmark::State& state) {
  TData& d = Data();
  // Builds the 6x6 matrix with identity blocks on the diagonal and -t at the upper right, where t
  // * x is the cross product of ro and x. For ro = (1, 2, 3) the rows of t are (0, -3, 2), (3, 0,
  // -1) and (-2, 1, 0).
  auto shift = [](const Eigen::Vector3d& ro) {
    Eigen::Matrix<double, 6, 6> C = Eigen::Matrix<double, 6, 6>::Identity();
    Eigen::Matrix3d t;
    t << 0, -ro(2), ro(1), ro(2), 0, -ro(0), -ro(1), ro(0), 0;
    C.block<3, 3>(0, 3) = -t;
    return C;
  };
  for (auto _ : state) {
    // The reference forms both shift matrices in full for every block and makes two general 6x6
    // products, multiplying their known zeros and ones as well.
    for (int n = 0; n < N; ++n)
      d.eC6[n].noalias() = shift(d.ev[n]).transpose() * d.eA6[n] * shift(d.ev[(n + 1) % N]);
    benchmark::DoNotOptimize(d.eC6.data());
    benchmark::ClobberMemory();
  }
  Finish(state);
}
BENCHMARK(BM_Matrix6x6Shift_Ours);
BENCHMARK(BM_Matrix6x6Shift_Eigen);

}  // namespace

BENCHMARK_MAIN();
