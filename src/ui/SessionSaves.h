#pragma once

namespace glyphmint {

// The X session manager's save request that the program is answering now, as far as Qt's
// session manager does not tell it.
struct SessionSave {
  // A logout (the session ends after the save); false for a checkpoint, after which the
  // session and the program go on.
  bool endsSession = true;
  // The request came while an earlier one was still unanswered and waited for that answer.
  bool waited = false;
};

SessionSave CurrentSessionSave();

// Has Qt's X session connection hand the program one save request at a time: a request that
// comes while an earlier one is being answered (its question open, or the program waiting for
// leave to ask) is taken up once that one has been answered. Qt itself would answer the later
// one at once, from inside the earlier one's question, and lose the earlier one's state. Call
// before the application object is made, which opens the session connection; the program's
// executable exports SmcOpenConnection for it (see src/app/CMakeLists.txt).
void AnswerSessionSavesOneAtATime();

}  // namespace glyphmint
