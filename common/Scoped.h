#pragma once

#include <cstdio>

// Owns one handle and releases it with Closer when it goes out of scope. Move-only.
// The handle type's default value (null) means "nothing held".
template <typename T, typename Closer>
class Scoped {
 public:
  Scoped() = default;
  explicit Scoped(T value) : value_(value) {}
  ~Scoped() { reset(); }
  Scoped(Scoped&& other) noexcept : value_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  T get() const { return value_; }
  explicit operator bool() const { return value_ != T(); }
  // Gives the handle up without releasing it.
  T release() {
    T value = value_;
    value_ = T();
    return value;
  }
  void reset(T value = T()) {
    if (value_ != T()) Closer()(value_);
    value_ = value;
  }

 private:
  T value_ = T();
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using ScopedFile = Scoped<FILE*, FileCloser>;
