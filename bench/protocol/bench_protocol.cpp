// Codec, receiver and record decoder costs. Run with
//   bench_protocol --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// for medians; Crc32 over the same packet is the baseline that pack + unpack
// cannot beat (each computes it once).
#include "Crc32.h"
#include "MemoryByteSource.h"
#include "MessageReceiver.h"
#include "Records.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> allocations{0};

} // namespace

void *operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, size_t) noexcept
{
    std::free(memory);
}

using namespace kv;

namespace {

Message telemetry(size_t dataLength)
{
    Message message(code(MessageType::TELEMETRY));
    message.setI32("radio", 4711);
    message.setString("data", std::string(dataLength, '\x5a'));
    return message;
}

// Reports the heap allocations per iteration made since start.
void countAllocations(benchmark::State &state, size_t start)
{
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - start), benchmark::Counter::kAvgIterations);
}

void BM_Crc32(benchmark::State &state)
{
    const PackedMessage packet = telemetry(size_t(state.range(0))).pack();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(packet.data.get() + 16, packet.size - 16));
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(1024);

void BM_TelemetryPack(benchmark::State &state)
{
    const Message message = telemetry(size_t(state.range(0)));
    const size_t start = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(message.pack());
    countAllocations(state, start);
}
BENCHMARK(BM_TelemetryPack)->Arg(64)->Arg(1024);

void BM_TelemetryPackUnpack(benchmark::State &state)
{
    const Message message = telemetry(size_t(state.range(0)));
    const size_t start = allocations.load();
    for (auto _ : state) {
        const PackedMessage packet = message.pack();
        Message received;
        const bool unpacked =
            received.unpack(packet.data.get() + MSG_HEADER_SIZE, packet.size - MSG_HEADER_SIZE);
        benchmark::DoNotOptimize(unpacked);
        benchmark::DoNotOptimize(received);
    }
    countAllocations(state, start);
}
BENCHMARK(BM_TelemetryPackUnpack)->Arg(64)->Arg(1024);

class TelemetrySink
{
public:
    void handle(const Message &message) { radio = message.getI32("radio"); }
    int32_t radio = 0;
};

void BM_ReceiverStep(benchmark::State &state)
{
    const PackedMessage packet = telemetry(size_t(state.range(0))).pack();
    MemoryByteSource source;
    MessageReceiver receiver(source);
    TelemetrySink sink;
    receiver.setHandler(code(MessageType::TELEMETRY), &sink, &TelemetrySink::handle);
    source.append(packet.data.get(), packet.size);
    receiver.receive(); // warms the source's buffer up
    const size_t start = allocations.load();
    for (auto _ : state) {
        source.append(packet.data.get(), packet.size);
        if (receiver.receive() != ReceiveResult::Dispatched)
            state.SkipWithError("not dispatched");
    }
    countAllocations(state, start);
}
BENCHMARK(BM_ReceiverStep)->Arg(64)->Arg(1024);

SharedBytes_t clusterUserList(int count)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    const auto put32 = [&bytes](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes->push_back(uint8_t(value >> shift));
    };
    for (int i = 0; i < count; ++i) {
        const std::string name = "member" + std::to_string(i);
        const std::string email = name + "@example.org";
        bytes->insert(bytes->end(), CLUSTER_USER_TAG, CLUSTER_USER_TAG + 4);
        put32(uint32_t(CLUSTER_USER_FIXED_SIZE + name.size() + email.size()));
        put32(uint32_t(name.size()));
        put32(uint32_t(email.size()));
        for (const int32_t value : {0, 0, 1000 + i, i % 3, 0})
            put32(uint32_t(value));
        bytes->insert(bytes->end(), name.begin(), name.end());
        bytes->insert(bytes->end(), email.begin(), email.end());
    }
    return bytes;
}

void BM_DecodeClusterUsers(benchmark::State &state)
{
    const SharedBytes_t bytes = clusterUserList(int(state.range(0)));
    for (auto _ : state) {
        const ClusterUserVector_t users = decodeClusterUsers(bytes);
        if (users.size() != size_t(state.range(0)))
            state.SkipWithError("short list");
        benchmark::DoNotOptimize(users.data());
    }
}
BENCHMARK(BM_DecodeClusterUsers)->Arg(100);

} // namespace

int main(int argc, char **argv)
{
    // Type names are a debug line per dispatched packet; printing them is not measured.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.protocol.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
