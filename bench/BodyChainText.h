#pragma once
// The model text of N bodies in a chain, each tied to the one before by a
// joint whose record names both bodies ("bd1="/"bd2="); the first hangs on
// "Base0". The benchmarks that read or show large models share it.

#include <string>

namespace zq::bench {

inline std::string BodyChainModelText(int N) {
  std::string text = "with main; version=90 ;\n  type=mbs; size=1; scene=0; \n";
  for (int i = 1; i <= N; ++i)
    text += "with body" + std::to_string(i) + "; name=\"B" + std::to_string(i) + "\"; ppjoint=0; \n"
            "  m=1; ixx=1; ixy=; ixz=; iyy=1; iyz=; izz=1; rcx=; rcy=; rcz=; \n";
  for (int i = 1; i <= N; ++i)
    text += "with joint" + std::to_string(i) + "; name=\"J" + std::to_string(i) + "\"; type=notype; bd1=\"" +
            (i == 1 ? std::string("Base0") : "B" + std::to_string(i - 1)) + "\"; bd2=\"B" + std::to_string(i) +
            "\"; \n";
  return text + "with end;\n";
}

}  // namespace zq::bench
