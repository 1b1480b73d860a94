#pragma once
// Runs the built kxcard as a child process, in a fresh folder of the running test.

#include "KxcardCommandLine.h"
#include "ProgramTest.h"

namespace kx::test {

class KxcardProgramTest : public ProgramTest {
  protected:
    KxcardProgramTest() : ProgramTest(KX_KXCARD, "kxcard") {}
};

}  // namespace kx::test
