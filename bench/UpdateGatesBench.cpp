// Both installer checks (SHA-256 against the published digest, then the Ed25519 signature over that digest)
// on a 100 MiB file, against `openssl dgst -sha256` hashing the same file in the same run. The goal: at most
// 1.2 times the reference.

#include "platform/Crypto.h"
#include "update/UpdateGates.h"
#include "update/UpdateSigningKeys.h"

#include <DevCrypto.h>
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>

namespace
{
// 100 MiB, i.e. 104857600 bytes.
constexpr juce::int64 fileBytes = (juce::int64) 100 * 1024 * 1024;

juce::File makeInstaller()
{
    auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("hub-gates-bench.exe");

    // Only the size is compared: any file already at exactly fileBytes is reused as it stands, and
    // its digest is taken from it below, so its content never matters.
    if (file.getSize() != fileBytes)
    {
        juce::FileOutputStream out (file);
        // FileOutputStream opens an existing file at its end, so the position is reset and the old
        // tail dropped before rewriting.
        out.setPosition (0);
        out.truncate();
        // A fixed seed gives the same bytes every time the file is rebuilt.
        juce::Random random (42);
        juce::HeapBlock<char> piece (1 << 20);

        // 100 passes of 1 MiB (1048576 × 100 = fileBytes).
        for (juce::int64 written = 0; written < fileBytes; written += 1 << 20)
        {
            random.fillBitsRandomly (piece.getData(), 1 << 20);
            out.write (piece.getData(), 1 << 20);
        }
    }

    return file;
}

// Wall-clock seconds of one call of work.
double seconds (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void bothGatesAgainstOpensslDgst (benchmark::State& state)
{
    const auto file = makeInstaller();
    const auto digest = *hub::platform::sha256HexOfFile (file);
    juce::MemoryBlock raw;
    // The signature covers the digest's 32 raw bytes, not its 64-character hex text.
    raw.loadFromHexString (digest);
    auto signature =
        devservice::ed25519Sign (devservice::hubUpdateTestKeySeed(), raw.getData(), raw.getSize());
    // The fetched blob is the signature followed by the 32-byte public key of the same seed.
    signature.append (devservice::ed25519PublicKey (devservice::hubUpdateTestKeySeed()).getData(), 32);
    const auto keys = hub::pinnedUpdateKeys();

    // The fastest of the iterations is kept for each side; 1e9 s makes the first run always win.
    double bestGates = 1e9, bestOpenssl = 1e9;

    for (auto _ : state)
    {
        // Alternate the two so that the page cache and the clock favour neither.
        bestOpenssl = std::min (bestOpenssl, seconds (
                                                 [&]
                                                 {
                                                     juce::ChildProcess openssl;
                                                     juce::StringArray command;
                                                     command.addArray ({"openssl", "dgst", "-sha256"});
                                                     command.add (file.getFullPathName());
                                                     openssl.start (command);
                                                     // Reading all output waits until openssl has
                                                     // finished, so its time includes process start-up.
                                                     openssl.readAllProcessOutput();
                                                 }));
        bestGates = std::min (bestGates, seconds (
                                             [&]
                                             {
                                                 const auto run = hub::runUpdateGates (
                                                     file, digest,
                                                     [&] {
                                                         // Every fetch succeeds with the prepared blob, so no
                                                         // network time enters the gates' figure.
                                                         return hub::SignatureFetch{true, signature, {}};
                                                     },
                                                     keys);

                                                 // A refused file marks the benchmark failed instead
                                                 // of reporting a time for it.
                                                 if (run.outcome != 0)
                                                     state.SkipWithError ("the gates refused the file");
                                             }));
    }

    state.counters["gatesMs"] = bestGates * 1000.0;
    state.counters["opensslMs"] = bestOpenssl * 1000.0;
    // A ratio of best times, e.g. 240 ms against 200 ms gives 1.2.
    state.counters["ratio"] = bestGates / bestOpenssl;
}
} // namespace

// Five iterations, reported under the name updateGates.
BENCHMARK (bothGatesAgainstOpensslDgst)->Name ("updateGates")->Iterations (5)->Unit (benchmark::kMillisecond);
