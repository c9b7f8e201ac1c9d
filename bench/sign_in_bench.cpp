// One sign-in: the Argon2id digest checked (it must stay under a quarter of a second on the
// shops' laptops), against the older SHA-256 digest it replaces, and the digest made when a
// password is set.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "accounts/auth.h"
#include "accounts/password_digest.h"
#include "common/record_access.h"
#include "common/shop.h"

namespace velastra {
namespace {

void BM_SignIn(benchmark::State& state) {
    QTemporaryDir dir;
    Shop shop(dir.path());
    shop.store().open("kv");
    shop.store().open("users");
    Auth::createUser(shop, "Ana Tembe", "senha-forte", "caixa", "ana");
    for (auto _ : state) {
        benchmark::DoNotOptimize(Auth::validateLogin(shop, "ana", "senha-forte"));
    }
    shop.store().closeAll();
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OldDigestCheck(benchmark::State& state) {
    const QString digest = legacyPasswordDigest("senha-forte", "0123456789abcdef");
    for (auto _ : state) {
        benchmark::DoNotOptimize(passwordMatches("senha-forte", digest, "0123456789abcdef"));
    }
}
BENCHMARK(BM_OldDigestCheck)->Unit(benchmark::kMicrosecond);

void BM_MakeDigest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(makePasswordDigest("senha-forte"));
    }
}
BENCHMARK(BM_MakeDigest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velastra

BENCHMARK_MAIN();
