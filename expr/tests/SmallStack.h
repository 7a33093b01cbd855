#pragma once
// Runs a piece of a test on a thread of its own with a stack of a given size,
// as the solver's worker threads have, and waits for it. An exception that
// the piece lets out is raised again on the calling thread.

#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace zq::expr::testing {

inline void RunOnStack(size_t Bytes, const std::function<void()>& Piece) {
  struct TJob {
    const std::function<void()>* Piece;
    std::exception_ptr Error;
  } job{&Piece, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, Bytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<TJob*>(p);
        try {
          (*j->Piece)();
        } catch (...) {
          j->Error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (started != 0) throw std::runtime_error("no thread could be started");
  pthread_join(thread, nullptr);
  if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace zq::expr::testing
