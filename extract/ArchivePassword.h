#pragma once

#include "common/Secret.h"
#include "extract/ExtractReport.h"

// The password of a run's encrypted members: asked of the report when a member first needs one,
// asked again when it does not open a member (archives may mix passwords), and given up for the
// rest of the run once the user cancels. It is wiped when the run ends.
class ArchivePassword {
 public:
  enum class Answer {
    Have,  // secret() is the password to try
    None,  // the user gave none: the member is skipped
    Stop,  // the user asked to stop meanwhile
  };

  explicit ArchivePassword(ExtractReport& report) : report_(report) {}

  // The password to try: the one given before, or a new one when there is none yet or when
  // `wrong` (the last one did not open the member at hand).
  Answer Get(bool wrong);
  // The password last given; empty before.
  const Secret& secret() const { return secret_; }
  // Whether a password was given, whether or not it opens anything.
  bool known() const { return state_ == State::Known; }
  // Whether the password given last, asked for as the one before did not open a member, is that
  // same one again: the user holds it to be right.
  bool repeated() const { return repeated_; }

 private:
  enum class State { Unasked, Known, Refused };

  ExtractReport& report_;
  Secret secret_;
  State state_ = State::Unasked;
  bool repeated_ = false;
};
