// Pasting 1 000 share links into the key import: parse, de-duplicate, store write (the whole
// list, atomically replaced), rebuild of the catalogue entries.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/core/api/backend_client.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/features/servers/servers_state.h"
#include "unit/app/support/account_test_support.h"

namespace {

// arg() fills the lowest-numbered marker wherever it occurs, so %1 takes the index in all three
// places, while %20 survives as the escaped space: link 7 is named "Node 7".
QString pastedLinks(int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    text += QStringLiteral(
                "vless://%1-aaaa-bbbb-cccc-dddddddddddd@node-%1.example.com:443?security=reality"
                "&sni=www.example.com&fp=chrome&pbk=PUBLICKEYPUBLICKEYPUBLICKEY&sid=ab12"
                "&type=grpc&serviceName=svc&flow=#Node%20%1\n")
                .arg(i);
  }
  // Every link twice: the second copy is dropped as a duplicate.
  return text + text;
}

void BM_ImportKeys(benchmark::State& state) {
  zanvi::testing::ensureApp();
  const int count = static_cast<int>(state.range(0));
  const QString text = pastedLinks(count);
  zanvi::BackendClient backend(zanvi::BuildSettings::defaults());
  for (auto _ : state) {
    // Folder, stores and state are built anew with the clock stopped. Were they shared, the second
    // round would meet only known links and add none.
    state.PauseTiming();
    QTemporaryDir folder;
    zanvi::SecureStoreOptions options;
    options.folder = folder.path();
    options.useKeyring = false;
    zanvi::SecureStore store(options);
    zanvi::CustomKeysStore keys(store);
    zanvi::AppPrefs prefs(folder.filePath(QStringLiteral("prefs.ini")));
    prefs.init();
    zanvi::ServersState servers(prefs, keys, backend);
    state.ResumeTiming();

    const zanvi::ImportResult result = zanvi::testing::run(servers.importKeys(text));
    // For a count of 1000 the text holds 2000 links, so this also checks that each second copy was
    // dropped.
    if (result.added != count) {
      state.SkipWithError("not every link was imported");
    }
    // Using the size keeps the compiler from treating the imported list as unneeded.
    benchmark::DoNotOptimize(servers.customServers().size());
  }
}
// Wall-clock time includes waits, such as those for the disk, which CPU time would leave out.
BENCHMARK(BM_ImportKeys)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
