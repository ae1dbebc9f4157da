/*
 * Keeps one password for a run and decides when the report has to be asked for another; a cancel
 * is final.
 */
#include "extract/ArchivePassword.h"

#include <cwchar>

ArchivePassword::Answer ArchivePassword::Get(bool wrong) {
  if (state_ == State::Refused) return Answer::None;
  if (state_ == State::Known && !wrong) return Answer::Have;
  // AskPassword writes into secret_, so the old text is copied first for the comparison.
  const Secret before(secret_.data(), secret_.length());
  switch (report_.AskPassword(wrong, secret_)) {
    case PasswordAnswer::Given:
      repeated_ = state_ == State::Known && secret_.length() == before.length() &&
                  wmemcmp(secret_.data(), before.data(), before.length()) == 0;
      // Set after repeated_, so that a first password never counts as repeated.
      state_ = State::Known;
      return Answer::Have;
    case PasswordAnswer::Cancelled:
      state_ = State::Refused;
      secret_.reset();
      return Answer::None;
    case PasswordAnswer::Stopped:
      break;
  }
  return Answer::Stop;
}
