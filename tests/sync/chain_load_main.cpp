// The load test of a whole chain of tills on a real PostgreSQL server, run under pg_virtualenv:
//   pg_virtualenv -t build/tests/sync/chain_load --branches 20 --tills 3 --seconds 180
// Each till is a program of its own (chain_load_till) with its own boxes, login and relay;
// faults fall at random while they sell. Exits non-zero, with one line per fault found, when a
// sale was lost or repeated, the tills of a branch disagree, or the pull latency's p99 misses
// its goal. More than about 90 tills need a server taking more connections than the default
// (pg_virtualenv -o max_connections=200).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <iostream>

#include "chain_load.h"

namespace {

using velastra::test::LoadOptions;

struct Option {
    const char* name;
    const char* description;
    int LoadOptions::*field;
};

const Option kOptions[] = {
    {"branches", "Branches of the chain.", &LoadOptions::branches},
    {"tills", "Tills in each branch.", &LoadOptions::tillsPerBranch},
    {"seconds", "How long the tills sell.", &LoadOptions::seconds},
    {"products", "Products in the catalogue.", &LoadOptions::products},
    {"min-gap-ms", "Shortest time between two sales of a till.", &LoadOptions::minGapMs},
    {"max-gap-ms", "Longest time between two sales of a till.", &LoadOptions::maxGapMs},
    {"min-fault-gap-ms", "Shortest time between two faults.", &LoadOptions::minFaultGapMs},
    {"max-fault-gap-ms", "Longest time between two faults.", &LoadOptions::maxFaultGapMs},
    {"catch-up-seconds", "How long the tills may take to catch up after the selling.",
     &LoadOptions::catchUpSeconds},
    {"goal-p99-ms", "The pull latency's p99 must be under this.", &LoadOptions::goalP99Ms},
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The load test of a chain of tills syncing with the PostgreSQL server of "
        "pg_virtualenv.");
    parser.addHelpOption();
    LoadOptions options;
    for (const Option& option : kOptions) {
        parser.addOption(
            {option.name, option.description, "n", QString::number(options.*(option.field))});
    }
    parser.addOption({"seed", "The seed of the random choices (one is drawn without it).", "n"});
    parser.addOption({"no-faults", "Sell without cuts, ended sessions or kills."});
    parser.process(app);

    for (const Option& option : kOptions) {
        bool number = false;
        options.*(option.field) = parser.value(option.name).toInt(&number);
        if (!number || options.*(option.field) < 0) {
            std::cerr << "--" << option.name << " takes a whole number\n";
            return 2;
        }
    }
    if (options.branches < 1 || options.tillsPerBranch < 2 || options.products < 1 ||
        options.minGapMs < 1 || options.maxGapMs < options.minGapMs ||
        options.maxFaultGapMs < options.minFaultGapMs) {
        std::cerr << "at least 1 branch of 2 tills and 1 product; each shortest gap at most "
                     "its longest\n";
        return 2;
    }
    options.seed = parser.isSet("seed") ? parser.value("seed").toUInt()
                                        : QRandomGenerator::system()->generate();
    options.faults = !parser.isSet("no-faults");
    options.tillProgram = QStringLiteral(CHAIN_LOAD_TILL_PROGRAM);

    const std::vector<std::string> faults = velastra::test::ChainLoad(options).run();
    if (faults.empty()) {
        std::cout << "chain load: every check held" << std::endl;
        return 0;
    }
    std::cout << "chain load FAILED (seed " << options.seed << "):\n";
    for (const std::string& fault : faults) {
        std::cout << "  " << fault << '\n';
    }
    return 1;
}
