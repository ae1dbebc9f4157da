#pragma once

#include <windows.h>

#include <cstdio>

// Owns one handle and releases it with Closer when it goes out of scope. Move-only.
// The value that means "nothing held" belongs to the kind of handle: Closer::Empty() where the
// closer names one (INVALID_HANDLE_VALUE for files opened with CreateFileW), else null.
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

  static T Empty() { return EmptyOf<Closer>(0); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Empty(); }
  // Gives the handle up without releasing it.
  T release() {
    T value = value_;
    value_ = Empty();
    return value;
  }
  void reset(T value = Empty()) {
    if (value_ != Empty()) Closer()(value_);
    value_ = value;
  }

 private:
  template <typename C>
  static auto EmptyOf(int) -> decltype(C::Empty()) {
    return C::Empty();
  }
  template <typename C>
  static T EmptyOf(long) {
    return T();
  }

  T value_ = Empty();
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using ScopedFile = Scoped<FILE*, FileCloser>;

// A kernel handle that is null when there is none: threads, events, processes.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = Scoped<HANDLE, HandleCloser>;

// A file or folder handle from CreateFileW, which gives INVALID_HANDLE_VALUE when it fails.
struct FileHandleCloser {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedFileHandle = Scoped<HANDLE, FileHandleCloser>;

// A loaded library.
struct ModuleCloser {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ScopedModule = Scoped<HMODULE, ModuleCloser>;

// Memory from GlobalAlloc, as the clipboard takes it; give it up with release() once the
// clipboard owns it.
struct GlobalCloser {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
using ScopedGlobal = Scoped<HGLOBAL, GlobalCloser>;

// A menu from CreatePopupMenu.
struct MenuCloser {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using ScopedMenu = Scoped<HMENU, MenuCloser>;
