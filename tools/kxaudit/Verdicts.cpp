/*
 * Keeps verdicts in the order they are added and writes them all to stdout in Print. In text form
 * each verdict is printed as a line while the loop runs. In JSON form the objects are gathered
 * first and printed once, with the totals, after the loop. Add only stores, and Print counts the
 * verdicts that hold to choose the exit code.
 */
#include "Verdicts.h"

#include <cstdio>

#include "AuditText.h"
#include "JsonObject.h"
#include "KxauditCommandLine.h"

namespace kx::audit {

void Verdicts::Add(std::string subject, bool holds, std::string says) {
    verdicts_.push_back({std::move(subject), holds, std::move(says)});
}

int Verdicts::Print(Format format) const {
    int64_t hold = 0;
    std::vector<std::string> objects;
    for (const Verdict& verdict : verdicts_) {
        hold += verdict.holds ? 1 : 0;
        if (format == Format::Json) {
            objects.push_back(JsonObject()
                                  .Text("subject", verdict.subject)
                                  .Bool("holds", verdict.holds)
                                  .Text("says", verdict.says)
                                  .Written());
        } else {
            // Safe to show whatever the journal holds.
            const std::string line =
                verdict.subject.empty() ? verdict.says : verdict.subject + ": " + verdict.says;
            std::printf("%s\n", Printable(line).c_str());
        }
    }
    const int64_t all = static_cast<int64_t>(verdicts_.size());
    if (format == Format::Json) {
        const std::string totals = JsonObject()
                                       .Number("verdicts", all)
                                       .Number("hold", hold)
                                       .Number("fail", all - hold)
                                       .Written();
        std::printf("{\"verdicts\": %s,\n\"totals\": %s}\n", JsonArray(objects).c_str(),
                    totals.c_str());
    }
    // An empty list gives hold == all == 0, so no verdicts exits with kDoneExit. One failure out
    // of three gives 2 != 3 and kFindingsExit.
    return hold == all ? kDoneExit : kFindingsExit;
}

}  // namespace kx::audit
