#pragma once
// The answer of verify, from journals or from the central database: one verdict per journal,
// link, receipt or note, each whether it holds. As text, a line each ("subject: says"); as JSON
// {"verdicts": [{"subject", "holds", "says"}...], "totals": {"verdicts", "hold", "fail"}}.

#include <string>
#include <vector>

#include "OutputTable.h"

namespace kx::audit {

class Verdicts {
  public:
    // `subject` may be empty when `says` names what it is about.
    void Add(std::string subject, bool holds, std::string says);
    // Writes them on stdout; the exit code: done when every one holds, else findings.
    int Print(Format format) const;

  private:
    struct Verdict {
        std::string subject;
        bool holds;
        std::string says;
    };
    std::vector<Verdict> verdicts_;
};

}  // namespace kx::audit
