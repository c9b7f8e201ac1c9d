#pragma once

#include <string>
#include <vector>

namespace velastra::sync {
class PgConnection;
}

namespace velastra::test {

class TestTill;

namespace load {
class LoadLog;
}

// A branch of the chain and its tills, their boxes open.
struct BranchTills {
    std::string branch;
    std::vector<TestTill*> tills;
};

// Whether the chain is whole once every till caught up: each sale, movement and expense on
// the server once, in its branch, and at every till of that branch and none of another; each
// sale told finished still at its till; each till's receipt numbers each once; the tills of a
// branch holding the same sales, movements, expenses and stock, the stock of each product the
// sum of its movements. One sentence per fault found; none when all holds.
std::vector<std::string> checkChain(sync::PgConnection& owner,
                                    const std::vector<BranchTills>& branches,
                                    const load::LoadLog& log);

}  // namespace velastra::test
