#include "common/Secret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <type_traits>

#include "tests/support/TestSupport.h"

namespace {

// The buffer that a test watches, and what it held when it went back to the heap.
const void* watchedBuffer = nullptr;
size_t watchedBytes = 0;
unsigned char freedBytes[4096];
bool watchedFreed = false;

}  // namespace

// Every array of this program is allocated and freed through here, so a test sees what a
// secret's buffer held at the moment the heap got it back.
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete[](void* pointer) noexcept {
  if (pointer != nullptr && pointer == watchedBuffer) {
    memcpy(freedBytes, pointer, std::min(watchedBytes, sizeof freedBytes));
    watchedFreed = true;
  }
  ::operator delete(pointer);
}
void operator delete[](void* pointer, size_t) noexcept { operator delete[](pointer); }

namespace {

std::wstring Text(const Secret& secret) { return std::wstring(secret.data(), secret.length()); }

// Watches the buffer that `secret` holds now, until it is freed.
class FreedWatch {
 public:
  explicit FreedWatch(const Secret& secret) {
    watchedBuffer = secret.data();
    watchedBytes = std::min((secret.capacity() + 1) * sizeof(wchar_t), sizeof freedBytes);
    watchedFreed = false;
  }
  ~FreedWatch() { watchedBuffer = nullptr; }
  FreedWatch(const FreedWatch&) = delete;
  FreedWatch& operator=(const FreedWatch&) = delete;

  // The buffer went back to the heap holding nothing but zeros.
  bool FreedWiped() const {
    if (!watchedFreed) return false;
    for (size_t i = 0; i < watchedBytes; ++i) {
      if (freedBytes[i] != 0) return false;
    }
    return true;
  }
};

static_assert(!std::is_copy_constructible_v<Secret> && !std::is_copy_assignable_v<Secret>,
              "a secret is moved, never copied");

TEST(Secret, HoldsACopyOfTheTextZeroTerminated) {
  const wchar_t* texts[] = {L"", L"a", L"hunter2", L"비밀 번호 𠀀!"};
  for (const wchar_t* text : texts) {
    const size_t length = wcslen(text);
    Secret secret(text, length);
    EXPECT_EQ(std::wstring(text), Text(secret)) << Utf8(text);
    EXPECT_EQ(length, secret.length());
    EXPECT_EQ(length == 0, secret.empty());
    EXPECT_EQ(L'\0', secret.data()[length]);
    EXPECT_NE(text, secret.data());
  }
  Secret none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(nullptr, none.buffer());
  EXPECT_EQ(std::wstring(), none.data());
}

TEST(Secret, FilledThroughItsBufferKeepsTheCountWrittenAndWipesTheRest) {
  Secret secret(8);
  EXPECT_EQ(0u, secret.length());
  EXPECT_EQ(8u, secret.capacity());
  for (size_t i = 0; i <= 8; ++i) EXPECT_EQ(L'\0', secret.buffer()[i]) << i;
  for (size_t i = 0; i < 8; ++i) secret.buffer()[i] = L'가';
  secret.set_length(3);
  EXPECT_EQ(L"가가가", Text(secret));
  for (size_t i = 3; i <= 8; ++i) EXPECT_EQ(L'\0', secret.buffer()[i]) << i;
  // More than there is room for keeps what there is room for.
  secret.set_length(100);
  EXPECT_EQ(8u, secret.length());
}

TEST(Secret, MovingHandsTheBufferItselfOver) {
  Secret first(L"pass", 4);
  const wchar_t* buffer = first.data();
  Secret second(std::move(first));
  EXPECT_EQ(buffer, second.data());
  EXPECT_EQ(L"pass", Text(second));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(nullptr, first.buffer());

  Secret third;
  third = std::move(second);
  EXPECT_EQ(buffer, third.data());
  EXPECT_EQ(L"pass", Text(third));
  EXPECT_EQ(nullptr, second.buffer());
}

TEST(Secret, ItsBufferIsZeroWhenTheHeapGetsItBack) {
  struct Case {
    const char* how;
    std::function<void(Secret&)> letGo;
  } cases[] = {
      {"destroyed", [](Secret& secret) { Secret gone(std::move(secret)); }},
      {"reset", [](Secret& secret) { secret.reset(); }},
      {"replaced by a move", [](Secret& secret) { secret = Secret(L"new", 3); }},
      {"replaced by nothing", [](Secret& secret) { secret = Secret(); }},
  };
  for (const Case& c : cases) {
    Secret secret(L"암호password", 10);
    FreedWatch watch(secret);
    c.letGo(secret);
    EXPECT_TRUE(watch.FreedWiped()) << c.how;
  }
}

}  // namespace
