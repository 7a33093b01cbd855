#pragma once
// Exception root and the run-time library's common exception classes.

#include <exception>
#include <string>

namespace zq {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Msg) : fMessage(std::move(Msg)) {}
  const std::string& Message() const noexcept { return fMessage; }
  void SetMessage(std::string Msg) { fMessage = std::move(Msg); }
  const char* what() const noexcept override { return fMessage.c_str(); }

 private:
  std::string fMessage;
};

#define ZQ_EXCEPTION(Name, ParentT)           \
  class Name : public ParentT {               \
   public:                                    \
    using ParentT::ParentT;                   \
  }

ZQ_EXCEPTION(EConvertError, Exception);   // text that does not convert
ZQ_EXCEPTION(EListError, Exception);      // list index out of bounds
ZQ_EXCEPTION(ERangeError, Exception);     // array index out of its declared range
ZQ_EXCEPTION(EInOutError, Exception);     // a file could not be read or written
ZQ_EXCEPTION(EEncodingError, Exception);  // text that a code page cannot hold
ZQ_EXCEPTION(EAbort, Exception);          // silent abort of an operation

// A fault after which the current command cannot go on. Where the program
// would otherwise end the process, it raises this; the place that started
// the command reports it.
ZQ_EXCEPTION(EFatalError, Exception);

}  // namespace zq
