#pragma once

#include <windows.h>

#include <cstddef>

// A secret in UTF-16, such as a password, held by one owner at a time.
//   1. The buffer is wiped with SecureZeroMemory whenever it is let go: on reset, on being
//      replaced by a move, and on destruction.
//   2. It is never copied behind the caller's back: moving hands the buffer itself over and
//      leaves the source empty; copying is not possible; the one copy is the constructor from
//      text, which the caller asks for.
//   3. To fill it from an API that writes into a buffer: make it with room for `capacity`
//      units, let the API write into buffer(), then set_length() with the count written.
//   4. data() is always zero-terminated and stays valid until the secret is reset, replaced,
//      moved from or destroyed.
class Secret {
 public:
  Secret() = default;
  // Room for `capacity` units and a terminator, all zero; length() is 0.
  explicit Secret(size_t capacity) : buffer_(new wchar_t[capacity + 1]()), capacity_(capacity) {}
  // A copy of the `length` units at `text`.
  Secret(const wchar_t* text, size_t length) : Secret(length) {
    for (size_t i = 0; i < length; ++i) buffer_[i] = text[i];
    length_ = length;
  }
  ~Secret() { reset(); }
  Secret(Secret&& other) noexcept : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
    other.Forget();
  }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      reset();
      buffer_ = other.buffer_;
      length_ = other.length_;
      capacity_ = other.capacity_;
      other.Forget();
    }
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  // The text, zero-terminated; "" when nothing is held.
  const wchar_t* data() const { return buffer_ != nullptr ? buffer_ : L""; }
  // The buffer to write into: capacity() units and a terminator; null when nothing is held.
  wchar_t* buffer() { return buffer_; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }

  // Keeps the first `length` units (at most capacity()) and wipes the rest of the buffer.
  void set_length(size_t length) {
    if (buffer_ == nullptr) return;
    length_ = length < capacity_ ? length : capacity_;
    SecureZeroMemory(buffer_ + length_, (capacity_ + 1 - length_) * sizeof(wchar_t));
  }

  // Wipes and frees the buffer; the secret is empty afterwards.
  void reset() {
    if (buffer_ != nullptr) {
      SecureZeroMemory(buffer_, (capacity_ + 1) * sizeof(wchar_t));
      delete[] buffer_;
    }
    Forget();
  }

 private:
  void Forget() {
    buffer_ = nullptr;
    length_ = 0;
    capacity_ = 0;
  }

  wchar_t* buffer_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};
