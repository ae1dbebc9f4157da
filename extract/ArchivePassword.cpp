/*
 * Asks the report only while no password is known or the last one failed; after a cancel, later
 * calls answer None without asking again.
 */
#include "extract/ArchivePassword.h"

ArchivePassword::Answer ArchivePassword::Get(bool wrong) {
  if (state_ == State::Refused) return Answer::None;
  if (state_ == State::Known && !wrong) return Answer::Have;
  switch (report_.AskPassword(wrong, secret_)) {
    case PasswordAnswer::Given:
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
