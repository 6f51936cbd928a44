// The system services against their peers: the file checksum against
// zlib's crc32 (and memcpy, the memory bandwidth), SHFileOperation copies
// against `cp -r`, and the latency of a directory watch.
//
// The files live below $CORVANE_BENCH_TMP (default /tmp) and are removed at
// the end.  Copies are timed on the wall clock (UseRealTime): they are I/O.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "CvFileCRC.h"
#include "CvWatchDir.h"
#include "ShellFileOp.h"
#include "Thread.h"

// environ is handed to posix_spawnp in Cp, so the spawned cp gets this process's environment,
// including the PATH it is looked up on.
extern char** environ;

namespace {

namespace fs = std::filesystem;
// 256 shifted left by 20 bits is 268,435,456 bytes; every checksum and memcpy benchmark reports
// exactly this many bytes per iteration.
constexpr size_t BigFile = 256u << 20;

// Built and created on the first call only; the pid suffix keeps concurrent runs apart, and an
// unset or empty CORVANE_BENCH_TMP falls back to /tmp.
fs::path Root() {
    static const fs::path root = [] {
        const char* t = std::getenv("CORVANE_BENCH_TMP");
        fs::path p = fs::path(t && *t ? t : "/tmp") / ("corvane-bench-system-" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return root;
}

// Built once with the fixed seed 42, so every run copies and checksums the same bytes.
const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(BigFile);
        std::mt19937_64 rng(42);
        // Eight bytes per step while i + 8 <= size; BigFile is a multiple of eight, so every byte
        // is filled.
        for (size_t i = 0; i + 8 <= d.size(); i += 8) {
            const uint64_t v = rng();
            std::memcpy(&d[i], &v, 8);
        }
        return d;
    }();
    return data;
}

// The 256 MB file, written once and read once so that it is in the page cache.
const std::string& DataFile() {
    static const std::string file = [] {
        const std::string f = (Root() / "data.bin").string();
        // The temporary ofstream is closed at the end of this statement, so the whole file is on
        // disk before it is read back.
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(Data().data()), Data().size());
        std::vector<char> buf(1 << 20);
        std::ifstream in(f, std::ios::binary);
        // The body is empty: reading stops at the first short read, which is the end of the file.
        while (in.read(buf.data(), buf.size())) {
        }
        return f;
    }();
    return file;
}

// The destination is allocated before the loop, so only the copy is timed; DoNotOptimize and
// ClobberMemory keep the compiler from dropping a copy whose result is never read.
void BM_Memcpy(benchmark::State& State) {
    std::vector<uint8_t> dst(BigFile);
    for (auto _ : State) {
        std::memcpy(dst.data(), Data().data(), BigFile);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Setting bytes processed makes the library report throughput: one full buffer per iteration.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Crc32Memory(benchmark::State& State) {
    // The result goes to DoNotOptimize so the call is not removed as dead code.
    for (auto _ : State) benchmark::DoNotOptimize(corvane::Crc32Update(0xFFFFFFFFu, Data().data(), BigFile));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_Crc32Memory)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32Memory(benchmark::State& State) {
    // zlib's crc32 takes a uInt length; 268,435,456 fits in 32 bits, so the cast keeps the full
    // size.
    for (auto _ : State) benchmark::DoNotOptimize(crc32(0, Data().data(), static_cast<uInt>(BigFile)));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_ZlibCrc32Memory)->Unit(benchmark::kMillisecond);

void BM_Crc16Memory(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(corvane::Crc16Update(0xFFFF, Data().data(), BigFile));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_Crc16Memory)->Unit(benchmark::kMillisecond);

// The component on the file in the page cache: 32 KB reads and the checksum.
void BM_FileCRC32(benchmark::State& State) {
    // Null owner; SetUse32Bit(true) selects the 32-bit sum, while BM_FileCRC16 builds the same
    // component without this call.
    corvane::TCvFileCRC crc(nullptr);
    crc.SetUse32Bit(true);
    const std::string& f = DataFile();
    for (auto _ : State) benchmark::DoNotOptimize(crc.CRCFile(f));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_FileCRC32)->Unit(benchmark::kMillisecond);

// zlib's crc32 over the same file read in the same 32 KB blocks.
void BM_ZlibFileCRC32(benchmark::State& State) {
    const std::string& f = DataFile();
    std::vector<uint8_t> buf(32768);
    for (auto _ : State) {
        FILE* in = std::fopen(f.c_str(), "rb");
        // Unbuffered stdio turns each fread into a direct read of up to 32 KB, so no second stdio
        // buffer copy is added to the comparison.
        setvbuf(in, nullptr, _IONBF, 0);
        // crc32(0, nullptr, 0) yields zlib's start value; each block then extends it by the byte
        // count fread actually returned.
        uLong c = crc32(0, nullptr, 0);
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) c = crc32(c, buf.data(), static_cast<uInt>(n));
        std::fclose(in);
        benchmark::DoNotOptimize(c);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_ZlibFileCRC32)->Unit(benchmark::kMillisecond);

void BM_FileCRC16(benchmark::State& State) {
    corvane::TCvFileCRC crc(nullptr);
    const std::string& f = DataFile();
    for (auto _ : State) benchmark::DoNotOptimize(crc.CRCFile(f));
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(BigFile));
}
BENCHMARK(BM_FileCRC16)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Copies

const fs::path& SmallTree() {
    // 100 directories of 100 files, 10,000 in all; a file holds 100 + (d*7 + f*13) % 3000 bytes,
    // e.g. d = 1, f = 2 gives 100 + 33 = 133, so sizes range from 100 to 3099.
    static const fs::path tree = [] {
        const fs::path t = Root() / "small";
        for (int d = 0; d < 100; ++d) {
            fs::create_directories(t / ("d" + std::to_string(d)));
            for (int f = 0; f < 100; ++f)
                std::ofstream(t / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt"))
                    << std::string(100 + (d * 7 + f * 13) % 3000, 'x');
        }
        return t;
    }();
    return tree;
}

const fs::path& HugeFile() {
    // Four writes of the 256 MB buffer give one 1 GB file, written once on first use.
    static const fs::path file = [] {
        const fs::path f = Root() / "huge.bin";
        std::ofstream out(f, std::ios::binary);
        for (int i = 0; i < 4; ++i) out.write(reinterpret_cast<const char*>(Data().data()), Data().size());
        return f;
    }();
    return file;
}

// Runs cp -r From To as a child found on PATH and waits for it; the const_casts only satisfy
// posix_spawnp's char* argv, and a spawn that fails aborts the run.
void Cp(const fs::path& From, const fs::path& To) {
    const std::string a = From.string(), b = To.string();
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>("-r"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) std::abort();
    int status;
    waitpid(pid, &status, 0);
}

void Shell(const fs::path& From, const fs::path& To) {
    // SHFileOperation reads NUL-separated path lists ended by an empty entry; the two appended
    // NULs end the single path and then the list.
    std::string from = From.string() + '\0' + '\0', to = To.string() + '\0' + '\0';
    vcl::SHFILEOPSTRUCT op;
    op.wFunc = vcl::FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    // The flags ask for no progress display and no confirmations, including the one for creating
    // the target folder, so the copy runs unattended; a nonzero result aborts the run.
    op.fFlags = vcl::FOF_SILENT | vcl::FOF_NOCONFIRMATION | vcl::FOF_NOCONFIRMMKDIR;
    if (vcl::SHFileOperation(&op) != 0) std::abort();
}

// With timing paused, each iteration deletes the previous copy and flushes dirty pages, so only
// Copy is on the clock; the target is removed once more after the loop.
void RunCopies(benchmark::State& State, void (*Copy)(const fs::path&, const fs::path&), const fs::path& Source) {
    const fs::path dst = Root() / "copy";
    for (auto _ : State) {
        State.PauseTiming();
        fs::remove_all(dst);
        // sync writes out the previous copy's data, so its writeback does not land inside the next
        // timed copy.
        sync();
        State.ResumeTiming();
        Copy(Source, dst);
    }
    fs::remove_all(dst);
}

void BM_ShellSmallFiles(benchmark::State& State) { RunCopies(State, Shell, SmallTree()); }
void BM_CpSmallFiles(benchmark::State& State) { RunCopies(State, Cp, SmallTree()); }
void BM_ShellOneGigabyte(benchmark::State& State) { RunCopies(State, Shell, HugeFile()); }
void BM_CpOneGigabyte(benchmark::State& State) { RunCopies(State, Cp, HugeFile()); }
// Iteration counts are fixed and small because each iteration copies 10,000 files or 1 GB; real
// time is used because the work is I/O and, for cp, a child process.
BENCHMARK(BM_ShellSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CpSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ShellOneGigabyte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpOneGigabyte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---------------------------------------------------------------------------
// Watch latency: from the write of a file to OnChange on the main thread.

void BM_WatchLatency(benchmark::State& State) {
    const fs::path dir = Root() / "watched";
    fs::create_directories(dir);
    corvane::TCvWatchDir watch(nullptr);
    watch.SetDirectory(dir.string());
    watch.SetWatchType(corvane::TCvWatchTypes::File_Change);
    int seen = 0;
    // seen is captured by reference, so the wait loop below sees each delivery of OnChange.
    watch.SetOnChange([&](vcl::TObject*) { ++seen; });
    watch.Start();
    while (!watch.Watcher()->Watching()) usleep(1000);
    static int n = 0;  // names never repeat across repetitions: a new name is a change
    for (auto _ : State) {
        const int before = seen;
        // The temporary stream closes at the end of the statement; the loop then pumps
        // synchronised calls with a 1000 timeout until the handler has run, so each timed span
        // runs from the write to the delivery.
        std::ofstream(dir / ("f" + std::to_string(n++))) << "x";
        while (seen == before) vcl::CheckSynchronize(1000);
    }
    // Stopped before watch and the captured counter go out of scope.
    watch.Stop();
}
BENCHMARK(BM_WatchLatency)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup still ends with exit code 0.
    fs::remove_all(Root(), ec);
    return 0;
}
